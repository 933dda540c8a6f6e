// native_reference: the yardstick for prime_factors. Same console dialogue,
// same table file, same order of trial divisions, same output byte for byte,
// but with native 64-bit integers, a contiguous array for the table and one
// buffered pass over the file. Its run time is about the best that trial
// division over this table can do, so prime_factors is measured against it.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "native_dialogue.h"

namespace {

using namespace native;

struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads the table: line 1 is a header, the other lines hold tab-separated
// decimal fields; CRs are dropped, any other non-digit character is the digit
// 0 and an empty field is 0. Stops after the first value >= limit. Values
// below 2 are not kept: they can never divide, so leaving them out changes
// no output and saves a test per trial.
load_result load_table(const char* file_name, std::uint64_t limit,
                       std::vector<std::uint64_t>& values) {
  const std::unique_ptr<std::FILE, file_closer> file(std::fopen(file_name, "rb"));
  if (!file) return load_result::cannot_read;
  std::setvbuf(file.get(), nullptr, _IONBF, 0);  // we read in big blocks ourselves

  reserve_table(limit, values);

  constexpr std::size_t block_size = std::size_t{1} << 20;
  // One byte more than a block for a sentinel: a non-digit after the data
  // ends the digit loop below without a bounds test per character.
  const auto block = std::make_unique_for_overwrite<char[]>(block_size + 1);
  bool in_header = true;
  std::uint64_t value = 0;
  for (;;) {
    const std::size_t got = std::fread(block.get(), 1, block_size, file.get());
    if (got == 0) break;
    const char* p = block.get();
    const char* const end = p + got;
    block[got] = '\0';
    if (in_header) {
      while (p != end && *p != '\n') ++p;
      if (p == end) continue;
      ++p;
      in_header = false;
    }
    // The field in progress lives in a local while the block is scanned, so
    // the compiler keeps it in a register.
    std::uint64_t v = value;
    for (;;) {
      // A digit run with nothing before it in its field and at most 15 digits
      // cannot pass 10^16, so the common case needs no clamp per digit; any
      // other run is read again with saturation.
      const char* const run = p;
      const std::uint64_t before = v;
      for (unsigned digit; (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10;
           ++p) {
        v = v * 10 + digit;  // unsigned: a long run wraps harmlessly, then is redone
      }
      if (p - run > 15 || before != 0) [[unlikely]] {
        v = before;
        for (const char* q = run; q != p; ++q) {
          v = append_digit(v, static_cast<unsigned char>(*q) - unsigned{'0'});
        }
      }
      if (p == end) break;  // the sentinel: the field goes on in the next block
      if (field_ends_at_limit(*p++, v, limit, values)) return load_result::reaches_limit;
    }
    value = v;
  }
  if (std::ferror(file.get()) != 0) return load_result::cannot_read;
  // The end of the file ends the last field.
  if (!in_header && value >= limit) {
    values.push_back(value);
    return load_result::reaches_limit;
  }
  return load_result::too_short;
}

}  // namespace

int main() { return native::run_dialogue(load_table); }

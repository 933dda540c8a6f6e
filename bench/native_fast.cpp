// native_fast: native_reference's dialogue and trial order on native 64-bit
// integers, with the table read as fast as we know how here: small blocks
// read straight into our buffer, each field of up to eight digits taken as
// one 64-bit word, the values in one array. Output byte for byte that of
// prime_factors; bench/run compares it every round.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "digit_run.h"
#include "native_dialogue.h"
#include "table_blocks.h"

namespace {

using namespace native;

constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The table read as the loader reads it (table_blocks.h), not mapped: on the
// virtual machines this runs on each page mapped costs a trip to the
// hypervisor (docs/performance.md has the figures).

// The table as native_reference reads it: line 1 is a header, the other lines
// hold tab-separated fields; CRs are dropped, any other byte that is no digit
// is the digit 0; the values from 2 up are kept, up to the first >= limit.
load_result load_table(const char* file_name, std::uint64_t limit,
                       std::vector<std::uint64_t>& values) {
  const std::unique_ptr<std::FILE, file_closer> file(std::fopen(file_name, "rb"));
  if (!file) return load_result::cannot_read;
  std::setvbuf(file.get(), nullptr, _IONBF, 0);  // we read in big blocks ourselves
  table_blocks blocks(file.get());
  reserve_table(limit, values);

  bool in_header = true;
  std::uint64_t v = 0;  // the field in progress; 0 also at a field's start
  const char* p = nullptr;
  const char* end = nullptr;
  while (blocks.next(p, end)) {
    if (in_header) {
      p = static_cast<const char*>(
          std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (p == nullptr) continue;
      ++p;
      in_header = false;
    }
    for (;;) {
      // While the value is 0, the digits from here read from scratch give
      // what appending them would; most fields are one word and a tab or a
      // line feed.
      if (v == 0) {
        const std::uint64_t w = digit_run::load_word(p);
        if (const unsigned k = digit_run::leading_digits(w); k != 0) {
          v = digit_run::digits_value(w, k);
          p += k;  // at the sentinel at the latest, which is neither
          if (*p == '\t' || *p == '\n') {
            ++p;
            if (v >= 2) values.push_back(v);
            if (v >= limit) return load_result::reaches_limit;
            v = 0;
            continue;
          }
        }
      }
      for (; is_digit(*p); ++p) v = append_digit(v, static_cast<std::uint64_t>(*p - '0'));
      if (p == end) break;  // the field goes on in the next block
      if (field_ends_at_limit(*p++, v, limit, values)) return load_result::reaches_limit;
    }
  }
  if (blocks.failed()) return load_result::cannot_read;
  // The end of the file ends the last field.
  if (!in_header && v >= limit) {
    values.push_back(v);
    return load_result::reaches_limit;
  }
  return load_result::too_short;
}

}  // namespace

int main() {
  return native::run_dialogue(load_table);
}

// load_primes on arbitrary table files against an independent reading of the
// same bytes. The first bytes of the input choose the limit and how long a
// header to put first, the rest is the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "byte_source.h"
#include "list_el.h"
#include "table_model.h"
#include "temp_table.h"

namespace {

[[noreturn]] void fail(const char* what, big_num limit, std::size_t at) {
  std::fprintf(stderr, "fuzz_table: %s (limit (%d, %d), element %zu)\n", what, limit.hi,
               limit.lo, at);
  std::abort();
}

// Any limit: small ones, whole ones, the saturation point, negative ones in
// each shape, and limbs that no operation makes.
big_num pick_limit(byte_source& in) {
  constexpr std::int64_t base = table_model::base;
  const std::uint8_t mode = in.byte();
  switch (mode % 6) {
    case 0:
      return big_num(static_cast<std::int32_t>(in.byte()) - 16);
    case 1: {
      const std::int32_t high = in.byte();
      return big_num(high << 8 | in.byte());
    }
    case 2: {
      const std::int64_t v = in.upto(table_model::max_value);
      return {static_cast<std::int32_t>(v / base), static_cast<std::int32_t>(v % base)};
    }
    case 3:
      return big_num_max;
    case 4: {
      const big_num v(static_cast<std::int32_t>(in.upto(2147483647)));
      return mode & 8 ? big_num{} - v : v * big_num(-1);
    }
    default:
      return {in.int32(), in.int32()};
  }
}

// Mostly none, else a header line just short of 2^16, 2^18 or 2^20 bytes: it
// moves the rest of the file across the loader's likely read boundaries, so
// that fields and line ends straddle them.
std::string header_for(byte_source& in) {
  const std::uint8_t size = in.byte();
  const std::uint8_t short_by = in.byte();
  if (size % 8 < 5) return {};
  const std::size_t bytes = std::size_t{1} << (16 + 2 * (size % 8 - 5));
  return std::string(bytes - short_by, 'h');
}

std::int64_t value_of(const big_num& a) {
  return std::int64_t{a.hi} * table_model::base + a.lo;
}

// Gives back every element from first on; at most `most`, in case the list
// is not what the loader should have made.
void free_list(list_el* first, std::size_t most) {
  for (std::size_t i = 0; first != nullptr && i < most; ++i) {
    list_el* next = first->next;
    delete first;
    first = next;
  }
}

const temp_table table("fuzz_table");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  byte_source in(data, size);
  const big_num limit = pick_limit(in);
  std::string file = header_for(in);
  file += in.rest();

  // A value no table can hold marks the first element as untouched.
  constexpr big_num untouched{-7, -7};
  auto* first = new list_el{untouched, nullptr};
  const int result = load_primes(table.write(file), limit, first);
  const table_model::reading want = table_model::read(file, {limit.hi, limit.lo});

  if (!want.reaches) {
    if (result != table_too_short) fail("should be too short", limit, 0);
  } else if (result != table_reaches) {
    fail("should reach the limit", limit, 0);
  } else if (want.values.empty()) {
    if (first->value != untouched || first->next != nullptr)
      fail("first touched", limit, 0);
  } else {
    std::size_t i = 0;
    for (const list_el* e = first; e != nullptr; e = e->next, ++i) {
      if (i == want.values.size()) fail("list too long", limit, i);
      if (value_of(e->value) != want.values[i] || e->value.lo < 0 ||
          e->value.lo >= table_model::base) {
        fail("wrong value", limit, i);
      }
    }
    if (i != want.values.size()) fail("list too short", limit, i);
  }
  // A short table leaves one element more than it read.
  free_list(first, want.values.size() + 1);
  return 0;
}

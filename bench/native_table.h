#pragma once

// The table parse of the fast yardsticks: the rule of native_dialogue.h's
// field_ends_at_limit, with each field of up to eight digits taken as one
// 64-bit word (digit_run.h). The blocks and the array of values are each
// program's own.
#include <cstdint>
#include <cstring>

#include "digit_run.h"
#include "native_dialogue.h"

namespace native {

// Reads the table from blocks, whose next(pos, end) gives the next block of
// the file, followed by a NUL sentinel and eight readable bytes from it, and
// whose failed() says whether a read failed. Line 1 is a header, the other
// lines hold tab-separated fields; CRs are dropped, any other byte that is no
// digit is the digit 0; the values from 2 up are kept, up to the first >= limit.
template <class Blocks, class Values>
load_result parse_table(Blocks& blocks, std::uint64_t limit, Values& values) {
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
      for (; *p >= '0' && *p <= '9'; ++p) {
        v = append_digit(v, static_cast<std::uint64_t>(*p - '0'));
      }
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

}  // namespace native

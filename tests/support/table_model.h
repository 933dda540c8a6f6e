#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "int64_reference.h"

// A plain reading of a prime table file, written from the table's rules and
// sharing no code with the loader, for the tests and fuzzers to hold it to.
// Values are int64 with the loader's saturation point.
namespace table_model {

inline constexpr std::int64_t base = big_base;
inline constexpr std::int64_t max_value = int64_reference::top;

// The limit as the loader compares with it: limb by limb, hi first.
struct limbs {
  std::int32_t hi;
  std::int32_t lo;
};

// Whether a value 0..max_value, in normal form, is below the limit.
inline bool below(std::int64_t v, limbs limit) {
  const std::int64_t hi = v / base;
  const std::int64_t lo = v % base;
  return hi != limit.hi ? hi < limit.hi : lo < limit.lo;
}

inline std::int64_t digit_of(char c) {
  return c >= '0' && c <= '9' ? c - '0' : 0;
}

// a * 10 + digit, held at max_value once past it.
inline std::int64_t append(std::int64_t a, std::int64_t digit) {
  const std::int64_t v = a * 10 + digit;
  return v > max_value ? max_value : v;
}

struct reading {
  bool reaches = false;              // a value >= limit was found
  std::vector<std::int64_t> values;  // in file order, up to and including it
};

// The values the loader reads with this limit: the header line and every
// carriage return dropped, fields split at tabs (an empty line has none, a tab
// at the end of a line starts none), other bytes than digits read as 0.
inline reading read(std::string_view file, limbs limit) {
  reading r;
  // The loader's running value starts at 0: a limit not above 0 is reached
  // before anything is read.
  if (!below(0, limit)) {
    r.reaches = true;
    return r;
  }
  std::string text;
  for (const char c : file) {
    if (c != '\r') text += c;
  }
  const std::size_t header_end = text.find('\n');
  if (header_end == std::string::npos) return r;
  std::string_view body = std::string_view(text).substr(header_end + 1);
  while (!body.empty()) {
    const std::size_t line_end = body.find('\n');
    const std::string_view line = body.substr(0, line_end);
    body = line_end == std::string_view::npos ? std::string_view{}
                                              : body.substr(line_end + 1);
    // A field starts wherever the line still has text.
    for (std::size_t pos = 0; pos < line.size();) {
      std::size_t end = line.find('\t', pos);
      if (end == std::string_view::npos) end = line.size();
      std::int64_t v = 0;
      for (std::size_t i = pos; i < end; ++i) v = append(v, digit_of(line[i]));
      r.values.push_back(v);
      if (!below(v, limit)) {
        r.reaches = true;
        return r;
      }
      pos = end + 1;
    }
  }
  return r;
}

}  // namespace table_model

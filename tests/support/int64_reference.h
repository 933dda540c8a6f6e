#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "big_num.h"

// 64-bit integers as the reference arithmetic of the tests and fuzzers: every
// value of the range fits, so a big_num result can be checked against the
// same operation on plain integers.
namespace int64_reference {

using i64 = std::int64_t;

inline constexpr i64 top = i64{2147483647} * big_base + 99999999;  // largest value

// v (0 <= v <= top) in the normal form.
inline big_num normal(i64 v) {
  return {static_cast<std::int32_t>(v / big_base),
          static_cast<std::int32_t>(v % big_base)};
}

// The value of v, any shape: hi * 10^8 + lo.
inline i64 value_of(const big_num& v) {
  return i64{v.hi} * big_base + v.lo;
}

// 10^k, 0 <= k <= 18.
constexpr i64 pow10(i64 k) {
  i64 p = 1;
  while (k-- > 0) p *= 10;
  return p;
}

// The largest r with r * r <= n, for 0 <= n <= top, by bisection.
constexpr i64 isqrt(i64 n) {
  i64 r = 0;
  for (i64 step = i64{1} << 29; step > 0; step >>= 1) {
    if ((r + step) * (r + step) <= n) r += step;
  }
  return r;
}

// Whether n is prime, by trial division.
constexpr bool is_prime(i64 n) {
  if (n < 2) return false;
  for (i64 d = 2; d * d <= n; d += d == 2 ? 1 : 2) {
    if (n % d == 0) return false;
  }
  return true;
}

// The primes below bound, by a plain sieve.
inline std::vector<i64> primes_below(i64 bound) {
  std::vector<bool> composite(static_cast<std::size_t>(bound > 0 ? bound : 0));
  std::vector<i64> primes;
  for (i64 i = 2; i < bound; ++i) {
    if (composite[static_cast<std::size_t>(i)]) continue;
    primes.push_back(i);
    for (i64 j = i * i; j < bound; j += i) composite[static_cast<std::size_t>(j)] = true;
  }
  return primes;
}

// What the factor printer writes for n >= 1 with this list: the first list
// value (from 2 on) that divides n, followed by two spaces, then the same for
// the quotient from the head of the list; what no value divides is written
// bare, unless it is 1.
inline std::string printed_factors(i64 n, const std::vector<i64>& list) {
  std::string out;
  while (n > 1) {
    const auto divisor =
        std::find_if(list.begin(), list.end(), [n](i64 v) { return v >= 2 && n % v == 0; });
    if (divisor == list.end()) return out + std::to_string(n);
    out += std::to_string(*divisor) + "  ";
    n /= *divisor;
  }
  return out;
}

}  // namespace int64_reference

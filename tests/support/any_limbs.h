#pragma once

#include <compare>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "big_num.h"
#include "int64_reference.h"

// What big_num promises for any pair of limbs, not only the shapes its
// operations make: every operation returns, without undefined behaviour, and
// keeps the rules and identities that hold whatever the limbs. The tests run
// these checks over a table of extreme limbs, the fuzzer over arbitrary ones;
// built with the sanitizers, both also catch any overflow on the way. Each
// check gives back an empty string, or what broke.
namespace any_limbs {

using int64_reference::i64;

// The limb values where 32-bit arithmetic turns: the ends of the type, the
// base and its neighbours, powers of ten about it, and signs.
inline constexpr std::int32_t extremes[] = {
    -2147483647 - 1, -2147483647, -1000000000, -100000000, -99999999, -1, 0, 1,
    9,               10,          99999999,    100000000,  100000001, 1000000000,
    2147483646,      2147483647,
};

inline constexpr i64 base = big_base;
using int64_reference::normal;
using int64_reference::top;
using int64_reference::value_of;  // |value| < 2^62 for any limbs

// A 64-bit limb result stored back in 32 bits, modulo 2^32.
inline std::int32_t wrapped(i64 v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

inline i64 magnitude(i64 v) { return v < 0 ? -v : v; }

inline std::string text_of(const big_num& a) {
  std::ostringstream text;
  text << '(' << a.hi << ", " << a.lo << ')';
  return text.str();
}

// Collects what broke, naming the operation and its operands.
class report {
 public:
  explicit report(std::string operands) : operands_(std::move(operands)) {}

  void expect(bool ok, const char* what, const big_num& got = {}) {
    if (ok || !faults_.empty()) return;
    faults_ = what;
    faults_ += " on " + operands_ + ": got " + text_of(got);
  }
  std::string faults() const { return faults_; }

 private:
  std::string operands_;
  std::string faults_;
};

// The limb rules of big_num's arithmetic, in 64 bits and wrapped: the sum of
// two pairs, and a pair multiplied in place by k.
inline big_num sum_rule(const big_num& a, const big_num& b) {
  const i64 s = i64{a.lo} + b.lo;
  return {wrapped(i64{a.hi} + b.hi + s / base), wrapped(s % base)};
}
inline big_num times_rule(const big_num& a, std::int32_t k) {
  const i64 t = i64{k} * a.lo;
  const bool split = t >= base;
  return {wrapped(i64{k} * a.hi + (split ? t / base : 0)), wrapped(split ? t % base : t)};
}
// a - b: b multiplied by -1, added to 0 and to a; a negative lo then borrows
// one from hi.
inline big_num difference_rule(const big_num& a, const big_num& b) {
  big_num r = sum_rule(a, sum_rule(big_num{}, times_rule(b, -1)));
  if (r.lo < 0) {
    r.lo += big_base;
    r.hi = wrapped(i64{r.hi} - 1);
  }
  return r;
}

inline bool same(const big_num& a, const big_num& b) { return a.hi == b.hi && a.lo == b.lo; }

// Every operation of two operands on a and b.
inline std::string check_pair(const big_num& a, const big_num& b) {
  report r(text_of(a) + " and " + text_of(b));
  const i64 n = value_of(a);
  const i64 d = value_of(b);

  // Comparison is the limb order, hi first.
  const auto limb_order = a.hi != b.hi ? a.hi <=> b.hi : a.lo <=> b.lo;
  r.expect((a <=> b) == limb_order, "<=>");
  // Named orderings, not 0: Emscripten's libc++ has no std::is_eq and its kin.
  using order = std::strong_ordering;
  r.expect((a == b) == (limb_order == order::equal) &&
               (a < b) == (limb_order == order::less) &&
               (a > b) == (limb_order == order::greater) &&
               (a <= b) == (limb_order != order::greater),
           "comparison");

  const big_num sum = a + b;
  r.expect(same(sum, sum_rule(a, b)), "a + b", sum);
  const big_num difference = a - b;
  r.expect(same(difference, difference_rule(a, b)), "a - b", difference);
  for (const std::int32_t k : {b.hi, b.lo}) {
    big_num t = a;
    t *= k;
    r.expect(same(t, times_rule(a, k)), "a *= k", t);
  }

  // The product is exact when the operands are normal and it is in range.
  const big_num product = a * b;
  if (big_num_detail::is_normal(a) && big_num_detail::is_normal(b) &&
      (d == 0 || n <= top / d)) {
    r.expect(same(product, normal(n * d)), "a * b", product);
  }

  // Any shapes whose magnitudes are in range divide exactly: the quotient of
  // the magnitudes, negated when exactly one operand is below 0; the remainder
  // of the magnitudes, normal. Beyond the range the division still returns.
  big_num remainder{-5, -5};
  const big_num quotient = divide(a, b, remainder);
  if (magnitude(n) <= top && magnitude(d) <= top) {
    const i64 want_q = d == 0 ? 0 : magnitude(n) / magnitude(d);
    const i64 want_r = d == 0 ? magnitude(n) : magnitude(n) % magnitude(d);
    const bool negative = (a < big_num{}) != (b < big_num{});
    r.expect(value_of(quotient) == (negative ? -want_q : want_q), "divide's quotient",
             quotient);
    r.expect(same(remainder, normal(want_r)), "divide's remainder", remainder);
  }

  // A digit 0..10 for any operands; exact within the precondition.
  big_num digit_remainder{-5, -5};
  const std::int32_t k = quotient_digit(a, b, digit_remainder);
  r.expect(k >= 0 && k <= 10, "quotient_digit's range", big_num(k));
  if (big_num_detail::is_normal(a) && big_num_detail::is_normal(b) && d > 0 && n < 10 * d) {
    r.expect(k == n / d, "quotient_digit", big_num(k));
    r.expect(same(digit_remainder, normal(n % d)), "quotient_digit's remainder",
             digit_remainder);
  }
  return r.faults();
}

// Every operation of one operand on a, with digit (any value) appended.
inline std::string check_one(const big_num& a, std::int32_t digit) {
  report r(text_of(a) + " with digit " + std::to_string(digit));
  const i64 n = value_of(a);

  r.expect(a.to_int() == wrapped(n), "to_int");

  // drop_digit keeps value == 10 * rest + digit, whatever the limbs.
  big_num rest = a;
  std::int32_t last = -99;
  drop_digit(rest, last);
  r.expect(value_of(rest) * 10 + last == n, "drop_digit", rest);

  // digit_count is the number of drop_digit steps to 0.
  int steps = 0;
  for (big_num c = a; !same(c, big_num{}) && steps <= 20; ++steps) drop_digit(c, last);
  r.expect(steps <= 20 && digit_count(a) == steps, "digit_count", big_num(digit_count(a)));

  // Appending never passes big_num_max; for a normal value and a digit
  // 0..9 it is exact up to there.
  for (const std::int32_t k : {0, 9, digit}) {
    big_num appended = a;
    append_digit(appended, k);
    r.expect(appended <= big_num_max, "append_digit's bound", appended);
    if (big_num_detail::is_normal(a) && k >= 0 && k <= 9) {
      const i64 want = n > (top - k) / 10 ? top : n * 10 + k;
      r.expect(same(appended, normal(want)), "append_digit", appended);
    }
  }

  // The root of a value in the sound range; the message and 1 below 0.
  std::ostringstream said;
  std::streambuf* const old = std::cout.rdbuf(said.rdbuf());
  const big_num root = square_root(a);
  std::cout.rdbuf(old);
  if (a < big_num{}) {
    r.expect(said.str() == "Errore: radice di un numero negativo.\n" && same(root, 1),
             "square_root below 0", root);
  } else {
    r.expect(said.str().empty(), "square_root's output", root);
  }
  if (big_num_detail::is_normal(a) && n <= 1000000000000000) {
    const i64 s = value_of(root);
    r.expect(big_num_detail::is_normal(root) && s * s <= n && (s + 1) * (s + 1) > n,
             "square_root", root);
  }

  // Printed as its value; read back through the digits of that text, where
  // '-' counts as 0 to the text constructor and ends extraction.
  std::ostringstream printed;
  printed << a;
  const std::string text = printed.str();
  r.expect(text == std::to_string(n), "<<", a);
  const i64 read = magnitude(n) > top ? top : magnitude(n);
  const big_num from_text{std::string_view(text)};
  r.expect(same(from_text, normal(read)), "big_num(text)", from_text);
  std::istringstream in(text);
  big_num extracted{-3, -3};
  in >> extracted;
  r.expect(same(extracted, n < 0 ? big_num{} : normal(read)), ">>", extracted);
  return r.faults();
}

}  // namespace any_limbs

#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string_view>

// big_num: a whole number held in decimal, as two signed 32-bit limbs in base
// 100000000 (10^8):
//
//   value = hi * 100000000 + lo
//
// Normal form: hi >= 0 and 0 <= lo <= 99999999. Every operation keeps
// non-negative values in normal form when its operands are in normal form, so
// the low limb always carries exactly eight decimal digits.
//
// Negative values come in three shapes, each made by one operation:
//   (0, a)                     the integer constructor with a < 0; -1 is (0, -1)
//   (-hi, -lo)                 a normal value multiplied by -1
//   (hi < 0, 0 <= lo < 10^8)   a subtraction whose result is negative
//
// The range is |value| < 2^31 * 10^8 (about 2.1e17). Results outside it are
// not meaningful, but no operation has undefined behaviour for any operands,
// any pair of limbs included, and every one returns after a bounded number of
// steps. Limb arithmetic that may leave 32 bits runs in 64, and its result is
// narrowed as it is stored back:
//   - a limb wraps modulo 2^32 (big_num_detail::limb), as in arithmetic,
//     multiplication by a small integer, to_int and divide;
//   - the readers of digits (append_digit, the text constructor, extraction)
//     saturate at big_num_max instead;
//   - a multiple the bisection of a quotient digit probes that lies beyond
//     the range counts as greater than every value in it.
struct big_num {
  std::int32_t hi = 0;
  std::int32_t lo = 0;

  // --- Construction and conversion -----------------------------------------

  constexpr big_num() = default;
  // a >= 10^8 is split into (a / 10^8, a % 10^8); anything else, negative
  // values included, stands whole in lo. Implicit, so that an integer meets a
  // big_num in arithmetic and comparison as this constructor makes it.
  constexpr big_num(std::int32_t a) noexcept;
  // Takes the limbs as they are.
  constexpr big_num(std::int32_t h, std::int32_t l) noexcept : hi(h), lo(l) {}
  // Reads at most the first 30 characters, each a decimal digit; a character
  // that is not '0'..'9' counts as the digit 0 ("12a4" is 1204, "" is 0).
  // Saturates at big_num_max.
  explicit big_num(std::string_view text) noexcept;

  // hi * 10^8 + lo in 32-bit arithmetic: meaningful when the value fits.
  constexpr std::int32_t to_int() const noexcept;

  // --- Comparison ------------------------------------------------------------
  // Limb by limb: hi first, then lo. Integers compare as big_num(integer).

  friend constexpr bool operator==(const big_num&, const big_num&) = default;
  friend constexpr std::strong_ordering operator<=>(const big_num& a,
                                                    const big_num& b) noexcept;

  // --- Arithmetic ------------------------------------------------------------

  // In place multiplication by a small integer k (0..10, or -1): the product
  // k * lo is split by the integer constructor's rule and its high part joins
  // k * hi.
  constexpr big_num& operator*=(std::int32_t k) noexcept;
};

inline constexpr std::int32_t big_base = 100000000;
// The largest value a digit reader produces: digit runs saturate here.
inline constexpr big_num big_num_max{2147483647, 99999999};

// a.lo + b.lo carries into hi by truncating division; lo keeps the remainder.
constexpr big_num operator+(const big_num& a, const big_num& b) noexcept;
// a + (b * -1), then a negative lo borrows one from hi.
constexpr big_num operator-(const big_num& a, const big_num& b) noexcept;
// Exact product by decimal shift-and-add over the digits of b.
constexpr big_num operator*(const big_num& a, const big_num& b) noexcept;

// Removes the last decimal digit of a and hands it back in d.
constexpr void drop_digit(big_num& a, std::int32_t& d) noexcept;
// How many drop_digit steps take a to 0; 0 has no digits. Every pair of limbs
// gets there: hi reaches 0 within ten steps, and lo within ten more.
constexpr int digit_count(const big_num& a) noexcept;

// The value of one character as a decimal digit: '0'..'9' give 0..9, any
// other character 0.
constexpr std::int32_t digit_value(char c) noexcept {
  return c >= '0' && c <= '9' ? c - '0' : 0;
}
// a = a * 10 + digit for a non-negative a and a digit 0..9, saturating at
// big_num_max once the value passes it; any other operands give a value no
// greater than big_num_max. The one step behind every reader of digit runs
// (text, console, table file), and of the long division's partial dividends.
constexpr void append_digit(big_num& a, std::int32_t digit) noexcept;

// --- Division and root -------------------------------------------------------

// Long division, digit by digit. Returns the quotient of the magnitudes,
// negated when exactly one operand is negative; remainder gets the remainder of
// the magnitudes, never negative. For n >= 0 and d > 0: n == q * d + r with
// 0 <= r < d. A divisor of 0 gives quotient 0 and remainder |dividend|.
big_num divide(const big_num& dividend, big_num divisor, big_num& remainder);
// Gives back the digits that divide keeps for its next divisions (a free list
// for the process): for a program that runs its dialogue more than once in
// one process (the page), at the end of a run. No division may be running.
void release_division_digits() noexcept;

// The largest digit k with d * k <= x, by bisection over 0..10; remainder gets
// x - d * k. Requires d > 0 and 0 <= x < 10 * d (outside that it still
// returns 0..10, with a meaningless result).
std::int32_t quotient_digit(big_num x, big_num d, big_num& remainder) noexcept;

// The whole-number square root (largest r with r * r <= n), by bisection, for
// 0 <= n <= 10^15. A negative n writes an error line to standard output and
// gives 1.
big_num square_root(const big_num& n);

// --- Streams -----------------------------------------------------------------

// Reads the longest run of decimal digits at the current position, one
// character at a time without skipping white space, and consumes the one
// character after it. No digits (or end of input) give 0. Saturates at
// big_num_max.
std::istream& operator>>(std::istream& is, big_num& v);
// Writes the value in plain decimal, '-' first when negative; a non-zero hi
// puts lo as exactly eight digits after it.
std::ostream& operator<<(std::ostream& os, const big_num& v);

// --- Implementation details --------------------------------------------------

namespace big_num_detail {

// Stores a 64-bit limb result; values outside 32 bits wrap (well defined).
constexpr std::int32_t limb(std::int64_t v) noexcept {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// Both limbs in one unsigned key whose order is the limb order: hi first, then
// lo, each as a signed number. One comparison instead of two and a branch.
constexpr std::uint64_t order_key(const big_num& a) noexcept {
  return std::uint64_t{static_cast<std::uint32_t>(a.hi) ^ 0x80000000u} << 32 |
         (static_cast<std::uint32_t>(a.lo) ^ 0x80000000u);
}

constexpr bool is_normal(const big_num& a) noexcept {
  return a.hi >= 0 && a.lo >= 0 && a.lo < big_base;
}

// Decimal digits of 0 <= v < 2^31; 0 has none.
constexpr int digits_of(std::int32_t v) noexcept {
  int n = 0;
  if (v >= 100000000) {
    v /= 100000000;
    n += 8;
  }
  if (v >= 10000) {
    v /= 10000;
    n += 4;
  }
  if (v >= 100) {
    v /= 100;
    n += 2;
  }
  if (v >= 10) {
    v /= 10;
    n += 1;
  }
  return v > 0 ? n + 1 : n;
}

}  // namespace big_num_detail

constexpr big_num::big_num(std::int32_t a) noexcept {
  if (a >= big_base) {
    hi = a / big_base;
    lo = a % big_base;
  } else {
    lo = a;
  }
}

constexpr std::strong_ordering operator<=>(const big_num& a, const big_num& b) noexcept {
  return big_num_detail::order_key(a) <=> big_num_detail::order_key(b);
}

constexpr std::int32_t big_num::to_int() const noexcept {
  return big_num_detail::limb(std::int64_t{hi} * big_base + lo);
}

constexpr big_num& big_num::operator*=(std::int32_t k) noexcept {
  using big_num_detail::limb;
  const std::int64_t t = std::int64_t{k} * lo;
  // Split t as the integer constructor would: only t >= 10^8 carries.
  const std::int64_t t_hi = t >= big_base ? t / big_base : 0;
  const std::int64_t t_lo = t >= big_base ? t % big_base : t;
  hi = limb(std::int64_t{k} * hi + t_hi);
  lo = limb(t_lo);
  return *this;
}

constexpr big_num operator+(const big_num& a, const big_num& b) noexcept {
  using big_num_detail::limb;
  if (big_num_detail::is_normal(a) && big_num_detail::is_normal(b)) {
    // The carry is 0 or 1: a comparison finds it.
    const std::int32_t s = a.lo + b.lo;
    const bool carry = s >= big_base;
    return {limb(std::int64_t{a.hi} + b.hi + carry), carry ? s - big_base : s};
  }
  const std::int64_t s = std::int64_t{a.lo} + b.lo;
  return {limb(std::int64_t{a.hi} + b.hi + s / big_base), limb(s % big_base)};
}

namespace big_num_detail {

// b * -1 by the general multiplication: the multiplier's only digit is -1, so
// the product is 0 + (b *= -1).
constexpr big_num negate(big_num b) noexcept {
  b *= -1;
  return big_num{} + b;
}

}  // namespace big_num_detail

constexpr big_num operator-(const big_num& a, const big_num& b) noexcept {
  using big_num_detail::limb;
  big_num r;
  if (big_num_detail::is_normal(a) && big_num_detail::is_normal(b)) {
    // |a.lo - b.lo| < 10^8: nothing to carry before the borrow below.
    r = {a.hi - b.hi, a.lo - b.lo};
  } else if (big_num_detail::is_normal(b)) {
    // Negating a normal value gives (-hi, -lo) with nothing to carry.
    const std::int64_t s = std::int64_t{a.lo} - b.lo;
    r = {limb(std::int64_t{a.hi} - b.hi + s / big_base), limb(s % big_base)};
  } else {
    r = a + big_num_detail::negate(b);
  }
  if (r.lo < 0) {
    r.lo += big_base;  // lo > -10^8 here, so this cannot leave 32 bits
    r.hi = limb(std::int64_t{r.hi} - 1);
  }
  return r;
}

constexpr big_num operator*(const big_num& a, const big_num& b) noexcept {
  big_num p = a;  // a * 10^position of the multiplier's digit in hand
  big_num q;
  // Adds p * digit to q; p only grows while another digit follows, so it
  // never passes the product's range.
  const auto take = [&p, &q](std::int32_t digit, bool more) {
    big_num term = p;
    term *= digit;
    q = q + term;
    if (more) p *= 10;
  };
  // With a non-zero high limb the low limb supplies exactly eight digit
  // positions, so that the high limb's first digit meets p = a * 10^8.
  const bool fixed_low = b.hi != 0;
  std::int32_t w = b.lo;
  for (int position = 1; fixed_low ? position <= 8 : w != 0; ++position) {
    take(w % 10, fixed_low || w / 10 != 0);
    w /= 10;
  }
  for (w = b.hi; w != 0; w /= 10) take(w % 10, w / 10 != 0);
  return q;
}

constexpr void drop_digit(big_num& a, std::int32_t& d) noexcept {
  d = a.lo % 10;
  a.lo = a.lo / 10 + (a.hi % 10) * 10000000;
  a.hi /= 10;
}

constexpr int digit_count(const big_num& a) noexcept {
  if (big_num_detail::is_normal(a)) {
    return a.hi == 0 ? big_num_detail::digits_of(a.lo)
                     : 8 + big_num_detail::digits_of(a.hi);
  }
  big_num c = a;
  int n = 0;
  std::int32_t d = 0;
  while (c != big_num{}) {
    drop_digit(c, d);
    ++n;
  }
  return n;
}

constexpr void append_digit(big_num& a, std::int32_t digit) noexcept {
  const std::int64_t low = std::int64_t{a.lo} * 10 + digit;
  if (a.hi == 0 && low >= 0 && low < big_base) {
    a.lo = static_cast<std::int32_t>(low);  // below 10^8: nothing carries
    return;
  }
  const std::int64_t high = std::int64_t{a.hi} * 10 + low / big_base;
  if (high > big_num_max.hi) {
    a = big_num_max;
    return;
  }
  a.hi = big_num_detail::limb(high);
  a.lo = static_cast<std::int32_t>(low % big_base);
}

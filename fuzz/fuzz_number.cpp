// big_num against plain 64-bit arithmetic: each operation on operands drawn
// from the input within the range it allows; every operation on any pairs of
// limbs, against what it promises for any operands; then the text
// constructor, extraction and insertion on the raw input bytes.
#include <compare>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ios>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "any_limbs.h"
#include "big_num.h"
#include "byte_source.h"
#include "int64_reference.h"

namespace {

constexpr std::int64_t base = 100000000;
constexpr std::int64_t max_value = std::int64_t{2147483647} * base + 99999999;

std::int64_t value_of(const big_num& a) {
  return std::int64_t{a.hi} * base + a.lo;
}

// The limbs an exact result has: normal form for v >= 0, and below 0 the
// shape of a subtraction, hi < 0 with 0 <= lo < 10^8 (floor division).
big_num limbs_of(std::int64_t v) {
  std::int64_t hi = v / base;
  std::int64_t lo = v % base;
  if (lo < 0) {
    lo += base;
    --hi;
  }
  return {static_cast<std::int32_t>(hi), static_cast<std::int32_t>(lo)};
}

[[noreturn]] void fail(const char* what, std::int64_t a, std::int64_t b,
                       const big_num& got) {
  std::fprintf(stderr, "fuzz_number: %s wrong for a = %lld, b = %lld: got (%d, %d)\n",
               what, static_cast<long long>(a), static_cast<long long>(b), got.hi,
               got.lo);
  std::abort();
}

void check(bool ok, const char* what, std::int64_t a, std::int64_t b,
           const big_num& got = {}) {
  if (!ok) fail(what, a, b, got);
}

// got must be exactly the limbs of want.
void check_limbs(const char* what, std::int64_t a, std::int64_t b, const big_num& got,
                 std::int64_t want) {
  const big_num w = limbs_of(want);
  check(got.hi == w.hi && got.lo == w.lo, what, a, b, got);
}

// got must hold the value want, in whatever shape.
void check_value(const char* what, std::int64_t a, std::int64_t b, const big_num& got,
                 std::int64_t want) {
  check(value_of(got) == want, what, a, b, got);
}

// -v for 0 <= v <= max_value in one of the three shapes negative values come
// in, each made the way the program makes it.
big_num negative(std::int64_t v, std::uint8_t shape) {
  const big_num x = limbs_of(v);
  switch (shape % 3) {
    case 0:
      return x * big_num(-1);  // (-hi, -lo)
    case 1:
      return big_num{} - x;  // hi < 0, 0 <= lo < 10^8
    default:                 // (0, -v) from the integer constructor, where it fits
      return v <= 2147483647 ? big_num(static_cast<std::int32_t>(-v)) : x * big_num(-1);
  }
}

void check_construction(byte_source& in) {
  const std::int32_t i = in.int32();
  const big_num a(i);
  const bool split = i >= base;
  check(a.hi == (split ? i / base : 0) && a.lo == (split ? i % base : i), "big_num(int)",
        i, 0, a);
  check(a.to_int() == i, "to_int", i, 0, a);
}

void check_addition(byte_source& in) {
  const std::int64_t a = in.upto(max_value);
  const std::int64_t b = in.upto(max_value - a);
  check_limbs("a + b", a, b, limbs_of(a) + limbs_of(b), a + b);
  check_limbs("b + a", a, b, limbs_of(b) + limbs_of(a), a + b);
  // With a negative operand the limbs need not be normal, but the value is.
  check_value("a + -b", a, b, limbs_of(a) + negative(b, in.byte()), a - b);
}

void check_subtraction(byte_source& in) {
  const std::int64_t a = in.upto(max_value);
  const std::int64_t b = in.upto(max_value);
  check_limbs("a - b", a, b, limbs_of(a) - limbs_of(b), a - b);
  check_limbs("b - a", a, b, limbs_of(b) - limbs_of(a), b - a);
  // Subtracting a negative value adds its magnitude; a negative minuend goes
  // further below 0.
  const std::int64_t c = in.upto(max_value - a);
  check_value("a - -c", a, c, limbs_of(a) - negative(c, in.byte()), a + c);
  check_value("-a - c", a, c, negative(a, in.byte()) - limbs_of(c), -a - c);
}

void check_multiplication(byte_source& in) {
  const std::int64_t a = in.upto(max_value);
  const std::int64_t b = in.upto(a == 0 ? max_value : max_value / a);
  check_limbs("a * b", a, b, limbs_of(a) * limbs_of(b), a * b);
  check_limbs("b * a", a, b, limbs_of(b) * limbs_of(a), a * b);

  const big_num x = limbs_of(a);
  const big_num minus = x * big_num(-1);
  check(minus.hi == -x.hi && minus.lo == -x.lo, "a * -1", a, -1, minus);

  // In place by a small factor: 0..10, or -1.
  const std::int32_t k = in.byte() % 12 - 1;
  big_num y = limbs_of(k > 0 ? a / k : a);
  y *= k;
  if (k >= 0) {
    check_limbs("a *= k", k > 0 ? a / k : a, k, y, (k > 0 ? a / k : a) * k);
  } else {
    check(y.hi == -x.hi && y.lo == -x.lo, "a *= -1", a, k, y);
  }
}

void check_comparison(byte_source& in) {
  // Normal values and subtraction-shaped negatives compare as their values.
  std::int64_t a = in.upto(max_value);
  if (in.byte() & 1) a = -a;
  std::int64_t b = a;
  switch (in.byte() % 4) {
    case 0:
      b = in.upto(max_value);
      if (in.byte() & 1) b = -b;
      break;
    case 1:  // a neighbour, equal in one limb
      b = a + (a < max_value ? 1 : -1);
      break;
    case 2:
      break;
    default:  // the same high limb
      b = value_of(limbs_of(a)) - limbs_of(a).lo + in.upto(base - 1);
      break;
  }
  const big_num x = limbs_of(a);
  const big_num y = limbs_of(b);
  check((x == y) == (a == b) && (x != y) == (a != b), "==", a, b);
  check((x < y) == (a < b) && (x <= y) == (a <= b), "<", a, b);
  check((x > y) == (a > b) && (x >= y) == (a >= b), ">", a, b);
  check((x <=> y) == (a <=> b), "<=>", a, b);
}

void check_division(byte_source& in) {
  const std::int64_t n = in.upto(max_value);
  const std::int64_t d = in.upto(max_value);
  const std::uint8_t signs = in.byte();
  const bool n_negative = (signs & 1) != 0 && n != 0;
  const bool d_negative = (signs & 2) != 0 && d != 0;
  const big_num dividend = n_negative ? negative(n, in.byte()) : limbs_of(n);
  const big_num divisor = d_negative ? negative(d, in.byte()) : limbs_of(d);
  big_num r{-5, -5};
  const big_num q = divide(dividend, divisor, r);
  if (d == 0) {
    check_limbs("quotient by 0", n, d, q, 0);
    check_limbs("remainder by 0", n, d, r, n);
    return;
  }
  // The quotient of the magnitudes, negated when exactly one operand is
  // negative; the remainder of the magnitudes in normal form.
  if (n_negative != d_negative) {
    check_value("quotient", n, d, q, -(n / d));
  } else {
    check_limbs("quotient", n, d, q, n / d);
  }
  check_limbs("remainder", n, d, r, n % d);
}

void check_quotient_digit(byte_source& in) {
  const std::int64_t d = 1 + in.upto(max_value - 1);
  const std::int64_t x = in.upto(std::min(10 * d - 1, max_value));
  big_num r{-5, -5};
  const std::int32_t k = quotient_digit(limbs_of(x), limbs_of(d), r);
  check(k == x / d, "quotient_digit", x, d, big_num(k));
  check_limbs("quotient_digit remainder", x, d, r, x % d);
}

void check_square_root(byte_source& in) {
  const std::int64_t n = in.upto(1000000000000000);
  check_limbs("square_root", n, 0, square_root(limbs_of(n)), int64_reference::isqrt(n));
}

void check_digits(byte_source& in) {
  const std::int64_t a = in.upto(max_value);
  int digits = 0;
  for (std::int64_t v = a; v != 0; v /= 10) ++digits;
  check(digit_count(limbs_of(a)) == digits, "digit_count", a, digits);

  big_num x = limbs_of(a);
  std::int32_t last = -1;
  drop_digit(x, last);
  check_limbs("drop_digit", a, 0, x, a / 10);
  check(last == a % 10, "drop_digit's digit", a, last);

  const std::int32_t digit = in.byte() % 10;
  x = limbs_of(a);
  append_digit(x, digit);
  check_limbs("append_digit", a, digit, x, std::min(a * 10 + digit, max_value));
}

// One limb of any value: raw bits half the time, else a value where 32-bit
// arithmetic turns, nudged by a small amount.
std::int32_t any_limb(byte_source& in) {
  const std::uint8_t mode = in.byte();
  if (mode < 128) return in.int32();
  constexpr auto count = std::size(any_limbs::extremes);
  const std::int32_t near = any_limbs::extremes[mode % count];
  const auto nudge = static_cast<std::int8_t>(in.byte()) % 4;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(near) +
                                   static_cast<std::uint32_t>(nudge));
}

void check_any_limbs(byte_source& in) {
  const big_num a{any_limb(in), any_limb(in)};
  const big_num b{any_limb(in), any_limb(in)};
  for (const std::string& fault :
       {any_limbs::check_pair(a, b), any_limbs::check_pair(b, a),
        any_limbs::check_one(a, any_limb(in)), any_limbs::check_one(b, any_limb(in))}) {
    if (!fault.empty()) {
      std::fprintf(stderr, "fuzz_number: %s\n", fault.c_str());
      std::abort();
    }
  }
}

std::int64_t digit_of(char c) {
  return c >= '0' && c <= '9' ? c - '0' : 0;
}
std::int64_t append(std::int64_t a, std::int64_t digit) {
  return std::min(a * 10 + digit, max_value);
}

void check_text(std::string_view text) {
  // The first 30 characters, each a digit or else 0.
  std::int64_t want = 0;
  for (const char c : text.substr(0, 30)) want = append(want, digit_of(c));
  check_limbs("big_num(text)", want, static_cast<std::int64_t>(text.size()),
              big_num(text), want);
}

// The run of digits at pos and the one character after it, as >> reads them:
// the value, and pos moved past what was consumed; at the end of the text the
// stream fails.
std::int64_t extract(std::string_view text, std::size_t& pos, bool& failed) {
  std::int64_t v = 0;
  if (failed) return v;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    v = append(v, text[pos] - '0');
    ++pos;
  }
  if (pos < text.size()) {
    ++pos;
  } else {
    failed = true;
  }
  return v;
}

void check_extraction(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::size_t pos = 0;
  bool failed = false;
  // Number after number until the input runs out, and once more after that.
  for (bool done = false; !done;) {
    done = failed;
    big_num v{-3, -3};
    in >> v;
    const std::int64_t want = extract(text, pos, failed);
    const auto at = static_cast<std::int64_t>(pos);
    check_limbs(">>", at, want, v, want);
    check(in.fail() == failed && in.eof() == failed && !in.bad(), ">> state", at, want,
          v);
    check(in.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in) == at, ">> consumed", at,
          want, v);
  }
  // What one extraction leaves is the rest of the text.
  std::istringstream once{std::string(text)};
  big_num v;
  once >> v;
  once.clear();
  const std::string left{std::istreambuf_iterator<char>(once), {}};
  pos = 0;
  failed = false;
  extract(text, pos, failed);
  check(left == text.substr(pos), ">> leaves", static_cast<std::int64_t>(pos), 0, v);
}

std::string printed(const big_num& a) {
  std::ostringstream out;
  out << a;
  return out.str();
}

void check_insertion(byte_source& in) {
  // Any pair of limbs prints as its value hi * 10^8 + lo. (Braces read the
  // limbs in order, hi first.)
  const big_num any{in.int32(), in.int32()};
  check(printed(any) == std::to_string(value_of(any)), "<< limbs", any.hi, any.lo, any);
  const std::int64_t a = in.upto(max_value);
  const big_num m = negative(a, in.byte());
  check(printed(m) == std::to_string(-a), "<< negative", a, 0, m);

  // A normal value prints in plain decimal and reads back the same.
  const std::string text = printed(limbs_of(a));
  check(text == std::to_string(a), "<<", a, 0, limbs_of(a));
  std::istringstream back(text);
  big_num v{-3, -3};
  back >> v;
  check_limbs("<< then >>", a, 0, v, a);
  check_limbs("<< then big_num(text)", a, 0, big_num(text), a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  byte_source in(data, size);
  check_construction(in);
  check_addition(in);
  check_subtraction(in);
  check_multiplication(in);
  check_comparison(in);
  check_division(in);
  check_quotient_digit(in);
  check_square_root(in);
  check_digits(in);
  check_insertion(in);
  // The same bytes again, read as limbs of any value.
  byte_source limbs(data, size);
  check_any_limbs(limbs);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_text(text);
  check_extraction(text);
  return 0;
}

// Every operation against 64/128-bit reference arithmetic over the whole
// range. Operands lean toward the edges: runs of 9s and 0s, k * 10^8 - 1,
// k * 10^8, k * 10^8 + 1, 10^15 - 1, 10^15. The seed is fixed and printed on
// failure.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "big_num.h"
#include "int64_reference.h"

namespace {

using int64_reference::i64;
using int64_reference::normal;
using int64_reference::pow10;
using int64_reference::top;
using int64_reference::value_of;
// __extension__ keeps GCC and Clang from warning about the non-standard 128-bit type in pedantic
// builds.
__extension__ using i128 = __int128;

constexpr std::uint64_t seed = 20261215;
constexpr int rounds = 200000;
constexpr i64 e15 = 1000000000000000;

// Each test makes its own instance, and each instance starts from the same seed. A test therefore
// draws the same operands whether it runs alone or after the others.
class operands {
 public:
  // A value in [0, max], half the time drawn from the edge forms.
  i64 pick(i64 max) {
    i64 v = 0;
    switch (uniform(0, 7)) {
      case 0:
        v = pow10(uniform(0, 18)) - 1;
        break;  // run of 9s
      case 1:
        v = pow10(uniform(0, 17)) * uniform(1, 9);
        break;  // d then 0s
      case 2:
        v = uniform(1, 21474836) * i64{big_base} + uniform(-1, 1);
        break;
      case 3:
        v = e15 + uniform(-2, 2);
        break;
      default:
        v = uniform(0, max);
        break;
    }
    // Keep edge forms inside the requested range by folding, not clamping,
    // so small ranges still see varied values.
    if (v < 0) v = 0;
    // The remainder is taken modulo max + 1 so that max itself can come up: with max 99, a drawn
    // 999 becomes 999 % 100 = 99. A max of 0 leaves 0 as the one possible value.
    if (v > max) v = max > 0 ? v % (max + 1) : 0;
    return v;
  }
  // A value of about a random number of digits, up to max.
  i64 sized(i64 max) {
    // The cap is a random power of ten from 10 to 10^18, cut down to max. A plain uniform draw up
    // to a large max would almost never give a short number, since about nine tenths of a range
    // 0..10^k have the full k digits.
    const i64 cap = pow10(uniform(1, 18));
    return pick(cap < max ? cap : max);
  }
  // Both ends are included, and lo must not exceed hi.
  i64 uniform(i64 lo, i64 hi) { return std::uniform_int_distribution<i64>(lo, hi)(gen_); }

 private:
  std::mt19937_64 gen_{seed};
};

// The do/while wrapper makes the macro one statement, so it needs its semicolon and fits under an
// if. ASSERT_TRUE returns from the enclosing function, which must therefore return void. The want
// argument is evaluated twice, once to compare and once to print.
#define EXPECT_VALUE(v, want)                                                     \
  do {                                                                            \
    const big_num got_ = (v);                                                     \
    const big_num want_ = normal(want);                                           \
    ASSERT_TRUE(got_ == want_) << "seed " << seed << ": got (" << got_.hi << ", " \
                               << got_.lo << "), want " << (want);                \
  } while (0)

TEST(reference, addition_and_comparison) {
  operands ops;
  for (int i = 0; i < rounds; ++i) {
    const i64 a = ops.sized(top);
    // Bounding b by top - a keeps a + b within the range, so the 64-bit sum is a valid reference
    // for the limb sum.
    const i64 b = ops.sized(top - a);
    SCOPED_TRACE(testing::Message() << a << " + " << b);
    EXPECT_VALUE(normal(a) + normal(b), a + b);
    ASSERT_EQ(normal(a) < normal(b), a < b);
    ASSERT_EQ(normal(a) == normal(b), a == b);
    ASSERT_EQ(normal(a) >= normal(b), a >= b);
  }
}

TEST(reference, subtraction_keeps_the_floor_shape_when_negative) {
  operands ops;
  for (int i = 0; i < rounds; ++i) {
    const i64 a = ops.sized(top);
    const i64 b = ops.sized(top);
    SCOPED_TRACE(testing::Message() << a << " - " << b);
    const big_num d = normal(a) - normal(b);
    // A negative difference keeps lo in 0..big_base - 1 and puts the sign in hi. 5 - 10 gives {-1,
    // 99999995}, that is -100000000 + 99999995 = -5.
    ASSERT_EQ(value_of(d), a - b);
    ASSERT_GE(d.lo, 0);
    ASSERT_LT(d.lo, big_base);
    ASSERT_EQ(d < 0, a < b);
  }
}

TEST(reference, multiplication) {
  operands ops;
  for (int i = 0; i < rounds; ++i) {
    const i64 a = ops.sized(top);
    // Dividing top by a bounds the product by top. When a is 0 that division is impossible, but
    // the product is 0 whatever b is, so b may take the whole range.
    const i64 b = a == 0 ? ops.sized(top) : ops.sized(top / a);
    SCOPED_TRACE(testing::Message() << a << " * " << b);
    EXPECT_VALUE(normal(a) * normal(b), a * b);
    // Multiplying by -1 negates each limb on its own, so 300000005 becomes {-3, -5}. This is not
    // the shape a subtraction gives, hence the check limb by limb instead of by value.
    const big_num neg = normal(a) * big_num(-1);
    ASSERT_EQ(neg.hi, -normal(a).hi);
    ASSERT_EQ(neg.lo, -normal(a).lo);
    if (b <= 10) {
      big_num s = normal(a);
      s *= static_cast<std::int32_t>(b);
      EXPECT_VALUE(s, a * b);
    }
  }
}

TEST(reference, divide_both_signs) {
  operands ops;
  for (int i = 0; i < rounds; ++i) {
    const i64 n = ops.sized(top);
    // Adding 1 after drawing from 0..top - 1 gives a divisor in 1..top, never 0.
    const i64 d = 1 + ops.sized(top - 1);
    SCOPED_TRACE(testing::Message() << n << " / " << d);
    big_num r;
    EXPECT_VALUE(divide(normal(n), normal(d), r), n / d);
    EXPECT_VALUE(r, n % d);

    // A negative operand: both negative shapes, and both sides.
    const big_num negated = normal(n) * big_num(-1);
    // The same number in its other shape: for n = 5 the product above is {0, -5} and this
    // difference is {-1, 99999995}. Division has to read both as -5.
    const big_num subtracted = big_num{} - normal(n);
    for (const big_num& neg : {negated, subtracted}) {
      const big_num q1 = divide(neg, normal(d), r);
      // The quotient is cut toward zero and the remainder is that of the magnitudes, so -7 / 2
      // gives -3 and 1. The built-in % would give -1 here, which is why the reference works on the
      // positive n and d.
      ASSERT_EQ(value_of(q1), -(n / d));
      EXPECT_VALUE(r, n % d);
      const big_num q2 = divide(normal(d), neg, r);
      // With n = 0 the divisor is zero, and n could not divide d in the reference either. The call
      // itself is still made.
      if (n != 0) {
        ASSERT_EQ(value_of(q2), -(d / n));
        EXPECT_VALUE(r, d % n);
      }
      const big_num q3 = divide(neg, normal(d) * big_num(-1), r);
      EXPECT_VALUE(q3, n / d);
      EXPECT_VALUE(r, n % d);
    }
  }
}

TEST(reference, divide_trial_division_sizes) {
  // The program's own workload: up to 16-digit dividends by up to 8-digit divisors.
  operands ops;
  for (int i = 0; i < rounds; ++i) {
    const i64 n = ops.uniform(0, e15);
    // The divisors stop at the first integer whose square passes 10^15: 31622776 squared is
    // 999999961946176, still below it.
    const i64 d = ops.uniform(2, 31622777);
    big_num r;
    const big_num q = divide(normal(n), normal(d), r);
    // Rebuilding n from the two results checks them together. The product stays near n, so it fits
    // in 64 bits.
    ASSERT_EQ(value_of(q) * d + value_of(r), n) << "seed " << seed;
    ASSERT_LT(value_of(r), d);
  }
}

TEST(reference, quotient_digit) {
  operands ops;
  for (int i = 0; i < rounds; ++i) {
    // Holding d to top / 10 keeps 10 * d within the range. x is then drawn below 10 * d, so that x
    // / d is a single digit, 0 to 9.
    const i64 d = 1 + ops.sized(top / 10 - 1);
    const i64 x = ops.uniform(0, 10 * d - 1);
    SCOPED_TRACE(testing::Message() << x << " / " << d);
    big_num r;
    ASSERT_EQ(quotient_digit(normal(x), normal(d), r), x / d);
    EXPECT_VALUE(r, x % d);
  }
}

TEST(reference, square_root) {
  operands ops;
  std::vector<i64> cases;
  cases.reserve(rounds / 4 + 16 * 3 + 9 * 4);  // random, powers of ten, squares
  for (int i = 0; i < rounds / 4; ++i) cases.push_back(ops.pick(e15));
  for (i64 k = 0; k <= 15; ++k) {
    for (int delta = -1; delta <= 1; ++delta) cases.push_back(pow10(k) + delta);
  }
  for (const i64 p : {2, 3, 97, 9973, 99991, 999983, 9999991, 31622743, 31622777}) {
    for (int delta = -1; delta <= 1; ++delta) cases.push_back(p * p + delta);
    const i64 s = p + 1;
    // One less than the next square is the largest number whose root is still p: for p = 3 it is
    // 15. A root rounded up would show here.
    cases.push_back(s * s - 1);
  }
  for (const i64 n : cases) {
    // Some built cases fall outside the tested range, such as 10^15 + 1 and the four made from
    // 31622777. They are dropped here instead of being avoided above.
    if (n < 0 || n > e15) continue;
    SCOPED_TRACE(n);
    const i64 r = value_of(square_root(normal(n)));
    // These two bounds hold for exactly one non-negative r, the floor of the root, so no
    // floating-point square root is needed as a reference.
    ASSERT_LE(r * r, n) << "seed " << seed;
    ASSERT_GT((r + 1) * (r + 1), n) << "seed " << seed;
  }
}

// The reference digit reader: saturates once the run passes the top.
i64 read_reference(const std::string& digits) {
  i128 v = 0;
  for (const char c : digits) {
    v = v * 10 + digit_value(c);
    if (v > top) v = top + 1;  // sticky marker: anything past the top
  }
  return v > top ? top : static_cast<i64>(v);
}

std::string random_text(operands& ops, bool digits_only) {
  std::string s;
  // Lengths run past 30 on purpose, beyond the number of characters the text constructor reads.
  const auto len = ops.uniform(0, 40);
  for (i64 i = 0; i < len; ++i) {
    // Ten of the thirteen rolls add a digit. The other three add a random byte, or nothing when
    // only digits are wanted, so such a text may be shorter than len.
    const auto roll = ops.uniform(0, 12);
    if (roll < 10)
      s += static_cast<char>('0' + roll);
    else if (!digits_only)
      s += static_cast<char>(ops.uniform(0, 255));
  }
  return s;
}

TEST(reference, construction_from_text) {
  operands ops;
  for (int i = 0; i < rounds; ++i) {
    const std::string text = random_text(ops, false);
    SCOPED_TRACE(testing::Message() << "seed " << seed << " text '" << text << "'");
    // The constructor stops after 30 characters, digits or not, so the reference is given the same
    // prefix.
    EXPECT_VALUE(big_num(text), read_reference(text.substr(0, 30)));
  }
}

TEST(reference, extraction) {
  operands ops;
  for (int i = 0; i < rounds; ++i) {
    const std::string digits = random_text(ops, true);
    const std::string after = random_text(ops, false);
    std::istringstream in(digits + after);
    SCOPED_TRACE(testing::Message() << "seed " << seed << " input '" << in.str() << "'");
    big_num v;
    in >> v;
    // The run ends at the first non-digit of `after`, which is consumed too.
    std::size_t run = digits.size();
    // `after` may itself begin with digits, and these lengthen the run. With "12" and "3x4" the
    // run is "123", the x is consumed and "4" is left.
    std::size_t k = 0;
    while (k < after.size() && after[k] >= '0' && after[k] <= '9') ++k;
    run += k;
    EXPECT_VALUE(v, read_reference((digits + after).substr(0, run)));
    in.clear();
    // Stream buffer iterators hand over the raw bytes, so spaces and line ends left in the stream
    // are compared too.
    const std::string rest{std::istreambuf_iterator<char>(in), {}};
    const std::size_t consumed = k < after.size() ? run + 1 : run;
    ASSERT_EQ(rest, (digits + after).substr(consumed));
  }
}

TEST(reference, insertion_and_reading_back) {
  operands ops;
  for (int i = 0; i < rounds; ++i) {
    const i64 a = ops.sized(top);
    std::ostringstream out;
    out << normal(a);
    ASSERT_EQ(out.str(), std::to_string(a)) << "seed " << seed;
    // The line feed gives the run a byte to end on. Without it the run would meet the end of
    // input, which leaves the stream failed.
    std::istringstream in(out.str() + "\n");
    big_num back;
    in >> back;
    EXPECT_VALUE(back, a);

    // Negative shapes print their true value too.
    std::ostringstream neg;
    neg << normal(a) * big_num(-1) << ' ' << big_num{} - normal(a);
    ASSERT_EQ(neg.str(), std::to_string(-a) + ' ' + std::to_string(-a));
  }
}

}  // namespace

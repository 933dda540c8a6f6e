// The batched division against divide, lane by lane, for every kernel of the
// build (the portable one included; one the processor cannot run is reported
// as skipped, by name): each lane's remainder must be divide's, and the lanes
// reported as dividing exactly those whose remainder is 0. One quotient digit
// of each kernel is checked at every multiple of every divisor. The seed of
// the randomized cases is fixed and printed on failure.
#include "batch_division.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "big_num.h"
#include "int64_reference.h"

namespace {

using int64_reference::i64;
using int64_reference::normal;
using int64_reference::pow10;
using int64_reference::top;

constexpr std::uint64_t seed = 20261215;

// One batch of kernel: n by the divisors (cycled to fill every lane), each
// lane checked against divide. Returns the lanes found dividing.
std::uint64_t check_batch(const batch_kernel& kernel, i64 n,
                          const std::vector<std::int32_t>& divisors) {
  const std::string where = "n = " + std::to_string(n) + ", kernel " + kernel.name;
  SCOPED_TRACE(where);
  std::vector<std::int32_t> lane_divisor(static_cast<std::size_t>(kernel.lanes));
  for (std::size_t j = 0; j < lane_divisor.size(); ++j) {
    lane_divisor[j] = divisors[j % divisors.size()];
  }
  const int digits = digit_count(lane_divisor[0]);
  const batch_dividend dividend = peel_dividend(normal(n), digits);
  batch_division out;
  const std::uint64_t zero = kernel.divide(dividend, lane_divisor.data(), out);

  std::uint64_t want_zero = 0;
  for (int j = 0; j < kernel.lanes; ++j) {
    const std::int32_t d = lane_divisor[static_cast<std::size_t>(j)];
    EXPECT_EQ(digit_count(d), digits) << "test setup: mixed digit counts";
    big_num remainder;
    divide(normal(n), d, remainder);
    EXPECT_EQ(big_num(out.remainder[j]), remainder) << "lane " << j << ", d = " << d;
    if (remainder == 0) want_zero |= std::uint64_t{1} << j;
  }
  EXPECT_EQ(zero, want_zero);
  return zero;
}

// d and the values just below it with as many digits, for the other lanes.
std::vector<std::int32_t> with_neighbours(std::int32_t d) {
  std::vector<std::int32_t> divisors{d};
  const auto low = static_cast<std::int32_t>(std::max<i64>(pow10(digit_count(d) - 1), 2));
  for (std::int32_t v = d - 1; v >= low && divisors.size() < 5; --v) divisors.push_back(v);
  return divisors;
}

}  // namespace

void PrintTo(const batch_kernel& k, std::ostream* os) {
  *os << k.name;
}

namespace {

class batch : public testing::TestWithParam<batch_kernel> {
 protected:
  void SetUp() override {
    if (!GetParam().runs_here()) {
      GTEST_SKIP() << "kernel " << GetParam().name << ": this processor cannot run it";
    }
  }
};

INSTANTIATE_TEST_SUITE_P(kernels, batch, testing::ValuesIn(built_batch_kernels()),
                         [](const testing::TestParamInfo<batch_kernel>& param) {
                           return std::string(param.param.name);
                         });

// Edge dividends of every digit count against edge divisors of every digit
// count: the smallest and largest of each count, and values just inside.
TEST_P(batch, edges_of_every_digit_count) {
  std::vector<i64> dividends;
  for (int k = 1; k <= 18; ++k) {
    dividends.push_back(pow10(k) - 1);  // a run of 9s
    dividends.push_back(pow10(k - 1));  // 1 then 0s
    dividends.push_back(pow10(k - 1) + 1);
  }
  for (const i64 hi : {i64{1}, i64{7}, i64{9999999}, i64{10000000}, i64{2147483647}}) {
    dividends.push_back(hi * big_base - 1);  // eight 9s in the low limb
    dividends.push_back(hi * big_base);
    dividends.push_back(hi * big_base + 1);
  }
  dividends.push_back(1000000000000000);  // 10^15
  dividends.push_back(999999999999989);   // the largest prime below it
  dividends.push_back(top);

  for (int digits = 1; digits <= 8; ++digits) {
    const auto low = static_cast<std::int32_t>(pow10(digits - 1));
    const auto high = static_cast<std::int32_t>(pow10(digits) - 1);
    const std::vector<std::int32_t> divisors{std::max(low, 2), high, low + 1, high - 1,
                                             (low + high) / 2 | 1};
    for (const i64 n : dividends) {
      if (n > top || digit_count(normal(n)) < digits) continue;
      check_batch(GetParam(), n, divisors);
    }
  }
}

// One dividing lane at every lane position, and none: n = d * q with d in
// lane j only, the other lanes one above d's neighbours.
TEST_P(batch, a_divisor_in_each_lane) {
  const batch_kernel& kernel = GetParam();
  const std::int32_t d = 31622743;  // prime
  const i64 n = i64{d} * 31622777;  // both prime: no other 8-digit divisor
  for (int j = 0; j < kernel.lanes; ++j) {
    std::vector<std::int32_t> divisors(static_cast<std::size_t>(kernel.lanes));
    for (int i = 0; i < kernel.lanes; ++i)
      divisors[static_cast<std::size_t>(i)] = 31622001 + 2 * i;
    divisors[static_cast<std::size_t>(j)] = d;
    EXPECT_EQ(check_batch(kernel, n, divisors), std::uint64_t{1} << j);
  }
  std::vector<std::int32_t> none(static_cast<std::size_t>(kernel.lanes));
  for (int i = 0; i < kernel.lanes; ++i)
    none[static_cast<std::size_t>(i)] = 31622001 + 2 * i;
  EXPECT_EQ(check_batch(kernel, 999999999999989, none), 0u);
}

// A partial dividend x == d * k exactly at one step of the division, with the
// remainder 0 there and digits still to come: n = (d * m + e) * 10^t + c, where
// m ends in the digit k, so that the step that brings down the last digit of
// d * m + e meets x = d * k + e. Every k, every step the dividend allows, and
// e of 0 (an exact hit), 1, and d - 1 (x at the top of its bracket: with k = 9,
// x in [9 * d, 10 * d) up to 10 * d - 1).
TEST_P(batch, partial_dividend_on_a_multiple_at_every_step) {
  const std::int32_t divisors[] = {2, 7, 10, 97, 1000, 31622743, 99999989, 99999999};
  for (const std::int32_t d : divisors) {
    for (int k = 1; k <= 9; ++k) {
      for (const i64 e : {i64{0}, i64{1}, i64{d} - 1}) {
        const i64 head = i64{d} * (10 + k) + e;  // m = 1k: the first step is on d
        for (int t = 0; t <= 17 && head <= (top - pow10(t)) / pow10(t); ++t) {
          const i64 tail = t == 0 ? 0 : pow10(t) / 3 + 1;  // non-zero digits after
          check_batch(GetParam(), head * pow10(t) + tail, with_neighbours(d));
          if (testing::Test::HasFailure()) return;
        }
      }
    }
  }
}

// The largest divisors, where 10 * d is nearly 10^9 and every partial
// dividend comes close to it: remainders of d - 1 at every step, runs of 9s,
// 10^15, the largest prime below it and the top of the range.
TEST_P(batch, the_largest_divisors) {
  for (const std::int32_t d : {99999989, 99999999}) {
    const struct {
      const char* name;
      i64 n;
    } rows[] = {
        {"d itself", d},
        {"10 * d - 1", i64{d} * 10 - 1},
        {"d * 99999999 + d - 1", i64{d} * 99999999 + d - 1},
        {"d * 999999999 + d - 1", i64{d} * 999999999 + d - 1},
        {"d * 10^9 - 1", i64{d} * 1000000000 - 1},
        {"nine 9s", 999999999},
        {"fifteen 9s", 999999999999999},
        {"seventeen 9s", 99999999999999999},
        {"10^15", 1000000000000000},
        {"10^15 - 1", 999999999999999},
        {"999999999999989", 999999999999989},
        {"top of the range", top},
    };
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      check_batch(GetParam(), row.n, with_neighbours(d));
    }
  }
}

// Several dividing lanes: 10^15 by 2, 4, 5 and 8 times 10^(D-1), between
// values that leave a remainder.
TEST_P(batch, several_dividing_lanes) {
  for (int digits = 1; digits <= 8; ++digits) {
    const auto p = static_cast<std::int32_t>(pow10(digits - 1));
    const std::vector<std::int32_t> divisors{2 * p, p + 1, 5 * p, p + 3, 4 * p, 8 * p};
    const std::uint64_t zero = check_batch(GetParam(), 1000000000000000, divisors);
    EXPECT_GE(std::popcount(zero), 2) << digits << " digits";
  }
}

// Random batches over the whole range, a third of them with lanes made to
// divide (n = d * q for a chosen lane's d).
TEST_P(batch, random_batches) {
  const batch_kernel& kernel = GetParam();
  std::mt19937_64 gen(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  const auto uniform = [&gen](i64 lo, i64 hi) {
    return std::uniform_int_distribution<i64>(lo, hi)(gen);
  };
  for (int round = 0; round < 20000; ++round) {
    const int digits = static_cast<int>(uniform(1, 8));
    const i64 low = std::max<i64>(pow10(digits - 1), 2);
    const i64 high = pow10(digits) - 1;
    std::vector<std::int32_t> divisors(static_cast<std::size_t>(kernel.lanes));
    for (auto& d : divisors) d = static_cast<std::int32_t>(uniform(low, high));
    const int n_digits = static_cast<int>(uniform(digits, 18));
    i64 n = uniform(pow10(n_digits - 1), std::min(pow10(n_digits) - 1, top));
    if (uniform(0, 2) == 0) {
      const i64 d = divisors[static_cast<std::size_t>(uniform(0, kernel.lanes - 1))];
      n = std::max<i64>(n / d, 1) * d;
      if (digit_count(normal(n)) < digits) n = d;
    }
    check_batch(kernel, n, divisors);
    if (testing::Test::HasFailure()) return;
  }
}

// --- One quotient digit at every multiple of every divisor -----------------
//
// One step of a kernel (its `remainder`, compiled from the same code as the
// step its division takes for every quotient digit) compares x with
// multiples of d only: a subtraction of d * s fits where x >= d * (t + s),
// t the sizes subtracted before. Between two multiples,
// d * k < x < d * (k + 1), every comparison comes out the same, so the step
// subtracts the same multiple c of d from each such x and leaves x - c,
// linear in x; right at one of them, c is d * k and the step is right at all
// of them. So a step right at every multiple d * k and at the x either side
// of it (0 <= k <= 10, 0 <= x < 10 * d) is right for every x of d. Those x are
// checked for every divisor 1 .. 10^8 - 1, lanes side by side.
//
// A step must leave x - d * quotient_digit(x, d). For x = d * k + e with e in
// {-1, 0, 1} that is d - 1, 0 or 1 % d: the closed form remainder_near, held
// to quotient_digit itself for a fixed sample of divisors (every 9973rd and
// those next to each power of ten; quotient_digit is slow per call) and then
// used for all.
//
// EDGE_DIVISOR_STRIDE=s (default 1, every divisor) takes only the divisors
// 1, 1 + s, 1 + 2s, ... and those next to each power of ten. The sanitize
// test preset and the linux-arm64 and linux-s390x ones (the portable kernel
// under qemu) set s = 101: a step costs many times more there, and the whole
// range would take minutes.

// x - d * quotient_digit(x, d) for x = d * k + e, 0 <= x < 10 * d.
constexpr std::int32_t remainder_near(std::int32_t d, int e) {
  if (e < 0) return d - 1;
  return e == 0 ? 0 : 1 % d;
}

// Calls f(k, e) for every x = d * k + e of the edge test.
template <class F>
void for_each_near_multiple(F f) {
  for (int k = 0; k <= 10; ++k) {
    for (int e = -1; e <= 1; ++e) {
      if ((k == 0 && e < 0) || (k == 10 && e >= 0)) continue;  // x < 0 or x >= 10 * d
      f(k, e);
    }
  }
}

std::int32_t edge_divisor_stride() {
  const char* text = std::getenv("EDGE_DIVISOR_STRIDE");
  if (text == nullptr) return 1;
  const long stride = std::strtol(text, nullptr, 10);
  return stride >= 1 && stride < big_base ? static_cast<std::int32_t>(stride) : 1;
}

// The divisors 1 .. 10^8 - 1 the edge test takes with a stride: those next to
// each power of ten first (when the stride leaves any out), then 1, 1 + stride,
// 1 + 2 * stride, ...; 0 after the last.
class edge_divisors {
 public:
  explicit edge_divisors(std::int32_t stride) : stride_(stride) {
    if (stride == 1) return;
    for (int j = 0; j <= 8; ++j) {
      for (const i64 d : {pow10(j) - 1, pow10(j), pow10(j) + 1}) {
        if (d >= 1 && d < big_base) near_power_.push_back(static_cast<std::int32_t>(d));
      }
    }
  }

  std::int32_t next() {
    if (next_power_ < near_power_.size()) return near_power_[next_power_++];
    if (next_ >= big_base) return 0;
    return std::exchange(next_, next_ + stride_);
  }

 private:
  std::int32_t stride_;
  std::int32_t next_ = 1;
  std::vector<std::int32_t> near_power_;
  std::size_t next_power_ = 0;
};

TEST(edge_divisors, the_closed_form_is_quotient_digits) {
  edge_divisors sample(9973);
  for (std::int32_t d = sample.next(); d != 0; d = sample.next()) {
    for_each_near_multiple([d](int k, int e) {
      const i64 x = i64{d} * k + e;
      if (x >= i64{d} * 10) return;  // 9 * 1 + 1
      big_num r;
      quotient_digit(normal(x), d, r);
      ASSERT_EQ(r, big_num(remainder_near(d, e))) << "x = " << x << ", d = " << d;
    });
    if (testing::Test::HasFailure()) return;
  }
}

TEST_P(batch, one_digit_at_every_multiple_of_every_divisor) {
  const batch_kernel& kernel = GetParam();
  const int lanes = kernel.lanes;
  // The divisors go batch_lanes_max at a time, a whole number of the kernel's
  // calls: loops of a constant count, which the compiler makes vector code of.
  constexpr int width = batch_lanes_max;
  ASSERT_EQ(width % lanes, 0) << "lanes " << lanes;
  const std::int32_t stride = edge_divisor_stride();
  RecordProperty("divisor_stride", stride);
  edge_divisors divisors(stride);
  std::int32_t d[width];
  std::int32_t largest[width];   // 10 * d - 1, the largest x
  std::int32_t near[3][width];   // remainder_near(d, e), by e + 1
  std::int32_t multiple[width];  // d * k
  std::int32_t x[width];
  std::int32_t left[width];
  for (bool more = true; more;) {
    int filled = 0;
    while (filled < width && (d[filled] = divisors.next()) != 0) ++filled;
    if (filled == 0) return;
    more = filled == width;
    for (int j = filled; j < width; ++j) d[j] = d[0];  // the last batch padded
    for (int j = 0; j < width; ++j) {
      largest[j] = 10 * d[j] - 1;
      for (int e = -1; e <= 1; ++e) near[e + 1][j] = remainder_near(d[j], e);
      multiple[j] = 0;
    }
    int k_before = 0;
    for_each_near_multiple([&](int k, int e) {
      if (k != k_before) {
        for (int j = 0; j < width; ++j) multiple[j] += d[j];
        k_before = k;
      }
      // d = 1 has x = 9 * 1 + 1 = 10 * d, out of range: it takes 9 instead,
      // with the same remainder 0.
      for (int j = 0; j < width; ++j) x[j] = std::min(multiple[j] + e, largest[j]);
      for (int at = 0; at < width; at += lanes) {
        kernel.remainder(x + at, d + at, left + at);
      }
      const std::int32_t* want = near[e + 1];
      std::int32_t wrong = 0;
      for (int j = 0; j < width; ++j) wrong |= left[j] ^ want[j];
      if (wrong == 0) return;
      for (int j = 0; j < width; ++j) {
        ASSERT_EQ(left[j], want[j]) << "x = " << x[j] << ", d = " << d[j];
      }
    });
    if (testing::Test::HasFailure()) return;
  }
}

// A lane count is made only from a constant in 1 .. batch_lanes_max, so no
// kernel a caller holds (print_factors's included) has a count that would
// overflow the divisor array or the lane mask, or 0, which would never
// advance through the list.
template <int count>
concept lane_count_can_be_made = requires { batch_lane_count::of<count>(); };
static_assert(lane_count_can_be_made<1> && lane_count_can_be_made<batch_lanes_max>);
static_assert(!lane_count_can_be_made<0> && !lane_count_can_be_made<batch_lanes_max + 1>);
static_assert(!std::is_constructible_v<batch_lane_count, int>);
static_assert(!std::is_assignable_v<batch_lane_count&, int>);

TEST(batch_kernels, the_portable_kernel_is_always_there_and_last) {
  const auto built = built_batch_kernels();
  ASSERT_FALSE(built.empty());
  EXPECT_STREQ(built.back().name, "plain");
  EXPECT_TRUE(built.back().runs_here());

  // The runnable ones, in the build's order.
  const auto kernels = batch_kernels();
  ASSERT_FALSE(kernels.empty());
  EXPECT_EQ(&best_batch_kernel(), &kernels.front());
  std::vector<std::string> want;
  for (const batch_kernel& k : built) {
    if (k.runs_here()) want.emplace_back(k.name);
  }
  std::vector<std::string> got;
  for (const batch_kernel& k : kernels) got.emplace_back(k.name);
  EXPECT_EQ(got, want);
}

}  // namespace

namespace {

// A batch takes the values of one digit count only: [10^(d-1), 10^d) for d
// digits, from 2 for one digit, and none with more digits than the dividend
// or beyond the low limb.
TEST(batch_range_of, spans_exactly_one_digit_count) {
  const struct {
    big_num first;
    int dividend_digits;
    std::int32_t lower, upper;
    int digits;
  } cases[] = {
      {2, 15, 2, 10, 1},
      {9, 15, 2, 10, 1},
      {10, 15, 10, 100, 2},
      {99, 15, 10, 100, 2},
      {100, 15, 100, 1000, 3},
      {9999999, 15, 1000000, 10000000, 7},
      {10000000, 15, 10000000, 100000000, 8},
      {99999999, 15, 10000000, 100000000, 8},
      {1, 15, 0, 0, 0},              // below 2: never batched
      {big_num(1, 0), 15, 0, 0, 0},  // 10^8: beyond the low limb
      {1000, 3, 0, 0, 0},            // more digits than the dividend
      {999, 3, 100, 1000, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.first << " for " << c.dividend_digits << " digits");
    const batch_range r = batch_range_of(c.first, c.dividend_digits);
    EXPECT_EQ(r.lower, c.lower);
    EXPECT_EQ(r.upper, c.upper);
    EXPECT_EQ(r.digits, c.digits);
  }
}

}  // namespace

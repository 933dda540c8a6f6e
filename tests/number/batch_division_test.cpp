// The batched division against divide, lane by lane, for every kernel this
// processor runs (the portable one included): each lane's remainder must be
// divide's, and the lanes reported as dividing exactly those whose remainder
// is 0. The seed of the randomized cases is fixed and printed on failure.
#include "batch_division.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <ostream>
#include <random>
#include <string>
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

class batch : public testing::TestWithParam<batch_kernel> {};

INSTANTIATE_TEST_SUITE_P(kernels, batch, testing::ValuesIn(batch_kernels()),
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

TEST(batch_kernels, the_portable_kernel_is_always_there_and_last) {
  const auto kernels = batch_kernels();
  ASSERT_FALSE(kernels.empty());
  EXPECT_STREQ(kernels.back().name, "plain");
  EXPECT_EQ(&best_batch_kernel(), &kernels.front());
  for (const batch_kernel& k : kernels) {
    EXPECT_GE(k.lanes, 1);
    EXPECT_LE(k.lanes, batch_lanes_max);
  }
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

// The factor printer against independent arithmetic: the reference printer and
// sieve, and checks that the printed factors multiply back, are prime, ascend
// and follow the two-space rule.
#include "factors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "int64_reference.h"

namespace {

using int64_reference::i64;
using int64_reference::is_prime;
using int64_reference::isqrt;
using int64_reference::normal;
using int64_reference::primes_below;
using int64_reference::printed_factors;

std::string factors_of(i64 n, const list_el* first) {
  std::ostringstream out;
  print_factors(normal(n), first, out);
  return out.str();
}

// A list of the given values, kept alive by the test.
class fixed_list {
 public:
  explicit fixed_list(const std::vector<i64>& values) {
    for (const i64 v : values) nodes_.push_back(new list_el{normal(v), nullptr});
    for (std::size_t i = 0; i + 1 < nodes_.size(); ++i) nodes_[i]->next = nodes_[i + 1];
  }
  ~fixed_list() {
    for (list_el* e : nodes_) delete e;
  }
  fixed_list(const fixed_list&) = delete;
  fixed_list& operator=(const fixed_list&) = delete;
  const list_el* first() const { return nodes_.empty() ? nullptr : nodes_.front(); }

 private:
  std::vector<list_el*> nodes_;
};

struct printer_case {
  const char* name;
  i64 n;
  std::vector<i64> list;
  const char* want;
};

void PrintTo(const printer_case& c, std::ostream* os) {
  *os << c.name;
}

class printer_path : public testing::TestWithParam<printer_case> {};

TEST_P(printer_path, writes) {
  const printer_case& c = GetParam();
  const fixed_list list(c.list);
  EXPECT_EQ(factors_of(c.n, list.first()), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    print_factors, printer_path,
    testing::Values(
        printer_case{"one_writes_nothing", 1, {2, 3, 5}, ""},
        printer_case{"zero_writes_nothing", 0, {2, 3, 5}, ""},
        printer_case{"repeated_factors", 12, {2, 3, 5}, "2  2  3  "},
        printer_case{"last_factor_beyond_the_list_is_bare", 14, {2, 3, 5}, "2  7"},
        printer_case{"last_factor_in_the_list_keeps_its_spaces", 10, {2, 3, 5}, "2  5  "},
        printer_case{"a_prime_beyond_the_list", 97, {2, 3, 5, 7, 11}, "97"},
        printer_case{"a_square_of_a_list_value", 121, {2, 3, 5, 7, 11}, "11  11  "}),
    [](const testing::TestParamInfo<printer_case>& param) {
      return std::string(param.param.name);
    });

TEST(print_factors, values_below_two_are_never_divisors) {
  const fixed_list with_zero_and_one({0, 1, 2, 3, 1, 5});
  EXPECT_EQ(factors_of(12, with_zero_and_one.first()), "2  2  3  ");
  EXPECT_EQ(factors_of(7, with_zero_and_one.first()), "7");
  const fixed_list only_one({1});
  EXPECT_EQ(factors_of(5, only_one.first()), "5");
}

TEST(print_factors, divisibility_is_decided_on_the_exact_remainder) {
  // 19294967296 leaves the remainder 2^32 by 5000000000: its low 32 bits are
  // all zero, but it is no multiple.
  const fixed_list huge({5000000000});
  EXPECT_EQ(factors_of(19294967296, huge.first()), "19294967296");
}

// Lists that break the runs the batched divisions take: digit counts that
// change inside a batch, values 0, 1 and above 10^8 among the others, values
// out of order, a list that ends inside a batch. Every kernel this processor
// runs must print what the reference prints.
TEST(print_factors, every_kernel_on_lists_that_break_batches) {
  std::vector<std::vector<i64>> lists;
  lists.push_back(primes_below(1300));  // 1 to 4 digits
  std::vector<i64> mixed = lists.back();
  for (const std::size_t at :
       {std::size_t{3}, std::size_t{40}, std::size_t{41}, std::size_t{150}}) {
    mixed.insert(mixed.begin() + static_cast<std::ptrdiff_t>(at),
                 {0, 1, 5000000000, 100000007, 97});
  }
  lists.push_back(mixed);
  std::vector<i64> top;  // 45 primes near 31622776, the last ones in a full table
  for (i64 v = 31622000; top.size() < 45; ++v) {
    if (is_prime(v)) top.push_back(v);
  }
  lists.push_back(top);
  // Exact powers of ten, whose digit count is one more than that of the
  // values just below them: each right after a run of such values, and out of
  // order, inside a run of one digit fewer, with 10^k - 1 inside a run of one
  // digit more. A batch whose digit range is off by one at either end takes
  // such a value in among the others. The runs repeat values where fewer
  // exist (2..9 below 10).
  for (i64 p = 10; p <= 10000000; p *= 10) {
    const auto below = [p](int i) { return p - 1 - i % std::min<i64>(p - 2, 40); };
    std::vector<i64> after_fewer_digits;
    for (int i = 39; i >= 0; --i) after_fewer_digits.push_back(below(i));
    after_fewer_digits.push_back(p);
    for (i64 v = p + 1; v < p + 40; ++v) after_fewer_digits.push_back(v);
    lists.push_back(after_fewer_digits);
    std::vector<i64> out_of_order;
    for (i64 v = p + 1; v <= p + 40; ++v) {
      out_of_order.push_back(v);
      if (v == p + 20) out_of_order.push_back(p - 1);
    }
    for (int i = 40; i > 0; --i) {
      out_of_order.push_back(below(i));
      if (i == 20) out_of_order.push_back(p);
    }
    lists.push_back(out_of_order);
  }

  std::mt19937_64 gen(20261215);
  for (const batch_kernel& kernel : batch_kernels()) {
    for (const std::vector<i64>& values : lists) {
      const fixed_list list(values);
      // Products of two values at every position (the last included), each
      // value times a prime beyond the list, small n, and random n.
      std::vector<i64> ns{1, 2, 3, 7, 97, 1000000000000000, 999999999999989};
      for (std::size_t i = 0; i < values.size(); i += 3) {
        for (const std::size_t j : {i, values.size() - 1, values.size() / 2}) {
          if (values[i] >= 2 && values[j] >= 2) ns.push_back(values[i] * values[j]);
        }
      }
      for (const i64 v : values) {
        if (v >= 2) ns.push_back(v * 1000003);
      }
      for (int i = 0; i < 200; ++i) {
        ns.push_back(std::uniform_int_distribution<i64>(1, 1000000000000000)(gen));
      }
      for (const i64 n : ns) {
        std::ostringstream out;
        print_factors(normal(n), list.first(), out, kernel);
        ASSERT_EQ(out.str(), printed_factors(n, values))
            << "n = " << n << ", kernel " << kernel.name << ", list of " << values.size();
      }
    }
  }
}

// Every prime up to and including the first one not below isqrt(10^15) + 1,
// as one list that a test cuts short at the limit of its N.
class full_list : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    *primes_ = primes_below(31622801);
    for (const i64 p : *primes_) nodes_->push_back(new list_el{normal(p), nullptr});
    for (std::size_t i = 0; i + 1 < nodes_->size(); ++i)
      (*nodes_)[i]->next = (*nodes_)[i + 1];
  }
  static void TearDownTestSuite() {
    for (list_el* e : *nodes_) delete e;
    nodes_->clear();
    primes_->clear();
  }

  // Factors n with the list cut where the program's loader would stop, and
  // checks the output against n.
  static void check(i64 n) {
    SCOPED_TRACE(n);
    const i64 limit = isqrt(n) + 1;
    const auto last = static_cast<std::size_t>(
        std::lower_bound(primes_->begin(), primes_->end(), limit) - primes_->begin());
    ASSERT_LT(last, primes_->size());
    list_el* const cut = (*nodes_)[last];
    list_el* const after = cut->next;
    cut->next = nullptr;
    const std::string out = factors_of(n, nodes_->front());
    cut->next = after;

    // Factors found in the list end in two spaces; only the last one may be
    // bare, and then it lies beyond the list.
    i64 product = 1;
    i64 previous = 0;
    std::size_t pos = 0;
    while (pos < out.size()) {
      const std::size_t gap = out.find("  ", pos);
      const std::string token =
          out.substr(pos, gap == std::string::npos ? gap : gap - pos);
      ASSERT_FALSE(token.empty()) << out;
      ASSERT_EQ(token.find_first_not_of("0123456789"), std::string::npos) << out;
      ASSERT_NE(token[0], '0') << out;
      const i64 f = std::stoll(token);
      ASSERT_TRUE(is_prime(f)) << out;
      ASSERT_GE(f, previous) << out;
      if (gap == std::string::npos) {
        ASSERT_GT(f, (*primes_)[last]) << "bare factor inside the list: " << out;
      } else {
        ASSERT_LE(f, (*primes_)[last]) << "spaced factor beyond the list: " << out;
      }
      previous = f;
      product *= f;
      pos = gap == std::string::npos ? out.size() : gap + 2;
    }
    ASSERT_EQ(product, n) << out;
  }

  static inline std::vector<i64>* primes_ = new std::vector<i64>;
  static inline std::vector<list_el*>* nodes_ = new std::vector<list_el*>;
};

TEST_F(full_list, every_n_up_to_100000) {
  for (i64 n = 1; n <= 100000; ++n) ASSERT_NO_FATAL_FAILURE(check(n));
}

TEST_F(full_list, window_around_10_to_the_8) {
  for (i64 n = 100000000 - 300; n <= 100000000 + 300; ++n)
    ASSERT_NO_FATAL_FAILURE(check(n));
}

TEST_F(full_list, top_of_the_range) {
  for (const i64 n : {
           i64{1000000000000000},  // 2^15 * 5^15
           i64{999999999999989},   // the largest prime below 10^15
           i64{999997874844049},   // 31622743 squared
           i64{999998950017311},   // 31622743 * 31622777
           i64{999997811598563},   // 31622741 * 31622743
           i64{562949953421312},   // 2^49
           i64{617673396283947},   // 3^31
           i64{999999999999999},   // 3^3 * 31 * 37 * 41 * 271 * 2906161
           i64{999999999999990},
           i64{999999999999991},
           i64{999999999999992},
       }) {
    ASSERT_NO_FATAL_FAILURE(check(n));
  }
}

}  // namespace

// Every operation over every pair of extreme limbs: hi and lo each from the
// values where 32-bit arithmetic turns. Under the sanitizers this is where an
// overflow on the way would show; everywhere it holds the operations to what
// they promise for any operands.
#include <gtest/gtest.h>

#include <vector>

#include "any_limbs.h"
#include "big_num.h"

namespace {

std::vector<big_num> extreme_pairs() {
  std::vector<big_num> pairs;
  for (const std::int32_t hi : any_limbs::extremes) {
    for (const std::int32_t lo : any_limbs::extremes) pairs.emplace_back(hi, lo);
  }
  return pairs;
}

TEST(any_limbs, one_operand) {
  for (const big_num& a : extreme_pairs()) {
    for (const std::int32_t digit : any_limbs::extremes) {
      ASSERT_EQ(any_limbs::check_one(a, digit), "");
    }
  }
}

TEST(any_limbs, two_operands) {
  const std::vector<big_num> pairs = extreme_pairs();
  for (const big_num& a : pairs) {
    for (const big_num& b : pairs) ASSERT_EQ(any_limbs::check_pair(a, b), "");
  }
}

// Shapes no operation makes, named for what they show.
TEST(any_limbs, named_extremes) {
  big_num r;
  // A low limb past 10^8 divides as its value.
  EXPECT_EQ(divide({0, 1000000000}, 7, r), big_num(1, 42857142));
  EXPECT_EQ(r, 6);
  // The sign is the limb order's: hi > 0 counts as positive, though the
  // value -2047483648 is not; the magnitudes divide exactly.
  EXPECT_EQ(divide({1, -2147483647 - 1}, big_num(0, -7), r), big_num(-2, -92497664));
  EXPECT_EQ(r, 0);
  // A digit outside 0..9 is appended as a number, carrying into hi.
  big_num a{0, 99999999};
  append_digit(a, 2147483647);
  EXPECT_EQ(a, big_num(31, 47483637));
}

}  // namespace

// Edge cases of the number type, one table per operation.
#include "big_num.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// A plain pair for expected results, standing for hi * 10^8 + lo. It passes through none of the
// number type's own constructors, so a table states the exact limbs wanted.
struct limbs {
  std::int32_t hi;
  std::int32_t lo;
};

// Compares the limbs directly, not through the type's own ==. Both checks are non-fatal and each
// prints the other limb, so one failure shows the whole number.
void expect_limbs(const big_num& v, limbs want) {
  EXPECT_EQ(v.hi, want.hi) << "lo " << v.lo;
  EXPECT_EQ(v.lo, want.lo) << "hi " << v.hi;
}

TEST(construction, from_integer) {
  // A positive integer is split at 10^8: 2147483647 is 21 * 100000000 + 47483647. A negative one
  // stays whole in lo with hi 0, even at -100000000, where the positive counterpart becomes {1,
  // 0}.
  const struct {
    std::int32_t a;
    limbs want;
  } cases[] = {
      {0, {0, 0}},         {99999999, {0, 99999999}},
      {100000000, {1, 0}}, {2147483647, {21, 47483647}},
      {-1, {0, -1}},       {-100000000, {0, -100000000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a);
    expect_limbs(big_num(c.a), c.want);
    // Starting from nonzero limbs shows that assignment replaces both; a hi left at 7 would fail
    // the small cases.
    big_num assigned{7, 7};
    assigned = c.a;
    expect_limbs(assigned, c.want);
  }
}

TEST(construction, from_text) {
  // A character that is not a digit still takes a decimal place: "12a4" is 1204, not 124, and "1-"
  // is 10.
  const struct {
    const char* text;
    limbs want;
  } cases[] = {
      {"", {0, 0}},
      {"007", {0, 7}},
      {"12a4", {0, 1204}},
      {"1-", {0, 10}},
      // '/' and ':' sit either side of the digits in ASCII: each counts as 0.
      {"1:2/3", {0, 10203}},
      {":/9", {0, 9}},
      {"123456789", {1, 23456789}},
      {"999999999999999", {9999999, 99999999}},
      // 31 characters: the 31st digit is not read.
      {"0000000000000000000000000000012", {0, 1}},
      // Past the range the value saturates.
      {"214748364799999999", {2147483647, 99999999}},
      {"214748364800000000", {2147483647, 99999999}},
      {"999999999999999999999999999999", {2147483647, 99999999}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    expect_limbs(big_num(std::string_view(c.text)), c.want);
  }
}

TEST(construction, to_int) {
  // 3 * 100000000 + 5. The last case below is the largest value a 32-bit result can hold.
  EXPECT_EQ(big_num(3, 5).to_int(), 300000005);
  EXPECT_EQ(big_num(0, -1).to_int(), -1);
  EXPECT_EQ(big_num(21, 47483647).to_int(), 2147483647);
}

TEST(arithmetic, addition_and_subtraction) {
  expect_limbs(big_num(99999999) + 1, {1, 0});         // carry into hi
  expect_limbs(big_num(1, 0) - 1, {0, 99999999});      // borrow across limbs
  expect_limbs(big_num(5) - 10, {-1, 100000000 - 5});  // negative result
  expect_limbs(big_num(0) - big_num(1, 0), {-1, 0});
  expect_limbs(big_num(7) - big_num(0, -1), {0, 8});  // minus the sentinel
  expect_limbs(big_num(3, 1) + big_num(0, -1), {3, 0});
}

TEST(arithmetic, small_multiplication_in_place) {
  // A carry moves from lo to hi: 34567890 * 10 = 345678900 leaves 45678900 in lo and carries 3, so
  // hi is 12 * 10 + 3 = 123. A factor of -1 negates each limb separately.
  const struct {
    limbs a;
    std::int32_t k;
    limbs want;
  } cases[] = {
      {{0, 99999999}, 10, {9, 99999990}},
      {{12, 34567890}, 10, {123, 45678900}},
      {{5, 5}, 0, {0, 0}},
      {{5, 5}, -1, {-5, -5}},
      {{0, 0}, 7, {0, 0}},
  };
  for (const auto& c : cases) {
    big_num v{c.a.hi, c.a.lo};
    v *= c.k;
    expect_limbs(v, c.want);
  }
}

TEST(arithmetic, multiplication) {
  expect_limbs(big_num(0, 7) * big_num(1, 0), {7, 0});  // eight zero digits in lo
  expect_limbs(big_num(0, 12) * big_num(0, 10), {0, 120});
  expect_limbs(big_num(123, 4567) * big_num(0, -1), {-123, -4567});
  // 999999961946176, the largest perfect square below 10^15.
  expect_limbs(big_num(0, 31622776) * big_num(0, 31622776), {9999999, 61946176});
  expect_limbs(big_num(0) * big_num(9, 99999999), {0, 0});
  // The multiplicand is never scaled past the last digit: 2^31 * 10^8 - 1
  // times 1 stays exact.
  expect_limbs(big_num(2147483647, 99999999) * big_num(1), {2147483647, 99999999});
  // The same pair with the sides exchanged, so the large number is now the multiplier.
  expect_limbs(big_num(1) * big_num(2147483647, 99999999), {2147483647, 99999999});
}

TEST(arithmetic, drop_digit_and_digit_count) {
  big_num v{1, 0};
  // The digit dropped is 0, so d starts at another value to show that it is really written. The 1
  // in hi moves down to become the leading digit of lo: 100000000 becomes 10000000.
  std::int32_t d = -5;
  drop_digit(v, d);
  EXPECT_EQ(d, 0);
  expect_limbs(v, {0, 10000000});

  // Zero counts as having no digits at all, not one. The count follows the limbs and not the
  // value: the last entry is worth -5 and still counts 2.
  const struct {
    limbs a;
    int want;
  } counts[] = {
      {{0, 0}, 0},
      {{0, 1}, 1},
      {{0, 99999999}, 8},
      {{1, 0}, 9},
      {{9999999, 99999999}, 15},
      {{10000000, 0}, 16},
      {{2147483647, 99999999}, 18},
      {{0, -1}, 1},
      {{-1, 99999995}, 2},  // drop_digit steps, as defined
  };
  for (const auto& c : counts) {
    SCOPED_TRACE(testing::Message() << c.a.hi << "," << c.a.lo);
    EXPECT_EQ(digit_count(big_num(c.a.hi, c.a.lo)), c.want);
  }
}

TEST(comparison, limb_order) {
  EXPECT_GT(big_num(2, 0), big_num(1, 99999999));
  EXPECT_LT(big_num(0, -1), big_num(0, 0));
  EXPECT_EQ(big_num(0, -1), -1);
  // Both sides are worth 100000000, yet they differ. Equality is meaningful only between numbers
  // whose limbs have the same shape.
  EXPECT_NE(big_num(1, 0), big_num(0, 100000000));  // limbs, not values
  EXPECT_LE(big_num(3), 3);
  EXPECT_GE(big_num(3), 3);
  // This is -1 in the shape a subtraction gives. The negative hi decides the order before the
  // large lo is looked at.
  EXPECT_LT(big_num(-1, 99999999), big_num(0));
}

// One division: n by d, with the expected quotient q and remainder r. The name describes the case
// and also supplies the test's name.
struct division_case {
  const char* name;
  limbs n;
  limbs d;
  limbs q;
  limbs r;
};

// GoogleTest finds this overload by argument-dependent lookup. Without it a failing parameter
// would be printed as raw bytes.
void PrintTo(const division_case& c, std::ostream* os) {
  *os << c.name;
}

class division_path : public testing::TestWithParam<division_case> {};

TEST_P(division_path, quotient_and_remainder) {
  const division_case& c = GetParam();
  const big_num n{c.n.hi, c.n.lo};
  // The remainder starts at a value no case expects, so a path that returns without setting it
  // fails, the zero divisors included.
  big_num r{-99, -99};
  const big_num q = divide(n, big_num(c.d.hi, c.d.lo), r);
  expect_limbs(q, c.q);
  expect_limbs(r, c.r);
  expect_limbs(n, c.n);  // the dividend is untouched
}

// Test names from the case names: "divisor 0, negative dividend" becomes
// divisor_0_negative_dividend.
std::string case_name(const char* name) {
  // GoogleTest accepts only letters, digits and underscores in these names and wants them unique
  // within the suite. Two case names that differ only in punctuation would collide.
  std::string out;
  for (const char* p = name; *p != '\0'; ++p) {
    // The ranges are spelled out because isalnum depends on the locale and is undefined for
    // negative char values.
    const bool alnum =
        (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9');
    if (alnum) {
      out += *p;
    } else if (!out.empty() && out.back() != '_') {
      // A run of other characters gives one underscore, and none at the start: the comma and space
      // in "0, negative" become a single one.
      out += '_';
    }
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out;
}

// Quotients are cut toward zero and remainders are never negative: 7 / -2 gives -3 and 1. A zero
// divisor gives quotient 0 and the dividend's magnitude as remainder, so -9 / 0 leaves 9. In
// "probes beyond the range" the quotient is 2, and already three times the divisor would need a hi
// of 2700000000, more than 32 bits hold.
INSTANTIATE_TEST_SUITE_P(
    division, division_path,
    testing::Values(
        division_case{"zero dividend has no digits", {0, 0}, {0, 7}, {0, 0}, {0, 0}},
        division_case{"dividend shorter than divisor", {0, 5}, {0, 7}, {0, 0}, {0, 5}},
        division_case{"first quotient digit 0", {0, 12}, {0, 20}, {0, 0}, {0, 12}},
        division_case{"equal operands", {0, 7}, {0, 7}, {0, 1}, {0, 0}},
        division_case{"peeled digits cross the limb boundary",
                      {1, 0},
                      {0, 2},
                      {0, 50000000},
                      {0, 0}},
        division_case{
            "partial dividend equals high probe", {0, 148}, {0, 37}, {0, 4}, {0, 0}},
        division_case{"quotient digit 9", {0, 99}, {0, 10}, {0, 9}, {0, 9}},
        division_case{"top of the sound range",
                      {10000000, 0},
                      {0, 31622777},
                      {0, 31622776},
                      {0, 6431048}},
        division_case{"negative dividend", {0, -7}, {0, 2}, {0, -3}, {0, 1}},
        division_case{"negative divisor", {0, 7}, {0, -2}, {0, -3}, {0, 1}},
        division_case{"both negative", {0, -7}, {0, -2}, {0, 3}, {0, 1}},
        division_case{
            "subtraction-shaped dividend", {-1, 99999995}, {0, 2}, {0, -2}, {0, 1}},
        division_case{
            "negated large dividend", {-3, -5}, {0, 10}, {0, -30000000}, {0, 5}},
        division_case{"probes beyond the range",
                      {1998894761, 3852334},
                      {900000000, 0},
                      {0, 2},
                      {198894761, 3852334}},
        division_case{"divisor 0", {12, 34}, {0, 0}, {0, 0}, {12, 34}},
        division_case{"divisor 0, negative dividend", {0, -9}, {0, 0}, {0, 0}, {0, 9}}),
    [](const testing::TestParamInfo<division_case>& param) {
      return case_name(param.param.name);
    });

TEST(division, quotient_digit_probes) {
  // The cases cover both ends of the digit range and exact multiples with their neighbours: 42 / 7
  // is 6 with nothing left, while 41 / 7 is 5 with 6 left. 69 is the largest x allowed for a
  // divisor of 7.
  const struct {
    std::int32_t x;
    std::int32_t d;
    std::int32_t k;
    std::int32_t r;
  } cases[] = {
      {0, 7, 0, 0},    {6, 7, 0, 6},  {7, 7, 1, 0},
      {148, 37, 4, 0}, {69, 7, 9, 6}, {42, 7, 6, 0},
      {41, 7, 5, 6},   {56, 7, 8, 0}, {99999999, 10000000, 9, 9999999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " / " << c.d);
    big_num r;
    EXPECT_EQ(quotient_digit(c.x, c.d, r), c.k);
    EXPECT_EQ(r, c.r);
  }
}

TEST(division, quotient_digit_outside_its_precondition_returns) {
  // Outside d > 0 and 0 <= x < 10 * d the digit means nothing, but the search
  // still ends on one of its probes, 0..10, and the remainder is x - d * k.
  const struct {
    std::int32_t x;
    std::int32_t d;
  } cases[] = {{-5, 7}, {1000, 7}, {70, 7}, {5, 0}, {-99999999, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " / " << c.d);
    big_num r;
    const std::int32_t k = quotient_digit(c.x, c.d, r);
    EXPECT_GE(k, 0);
    EXPECT_LE(k, 10);
    // The remainder must match whichever digit the search ended on. For 1000 and 7 the digit is at
    // most 10, so at least 930 is left over.
    EXPECT_EQ(r, big_num(c.x) - big_num(c.d) * k);
  }
}

// Returns what square_root printed and passes the root back through the reference. The old buffer
// must be put back before returning, because std::cout would otherwise keep pointing at the buffer
// of a local stream that is gone.
std::string captured_root(const big_num& n, big_num& root) {
  std::ostringstream out;
  auto* old = std::cout.rdbuf(out.rdbuf());
  root = square_root(n);
  std::cout.rdbuf(old);
  return out.str();
}

TEST(root, named_cases) {
  const struct {
    limbs n;
    limbs want;
  } cases[] = {
      {{0, 0}, {0, 0}},
      {{0, 1}, {0, 1}},
      {{0, 2}, {0, 1}},
      {{0, 3}, {0, 1}},
      {{0, 4}, {0, 2}},
      {{0, 24}, {0, 4}},
      {{0, 99}, {0, 9}},
      {{0, 100}, {0, 10}},
      {{0, 101}, {0, 10}},
      {{10000000, 0}, {0, 31622776}},        // 10^15
      {{9999999, 99999999}, {0, 31622776}},  // 10^15 - 1
      {{9999978, 74844049}, {0, 31622743}},  // 31622743 squared
      {{9999978, 74844048}, {0, 31622742}},  // one below it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n.hi << "," << c.n.lo);
    big_num root;
    // An empty capture means that no error message was printed for a valid argument.
    EXPECT_EQ(captured_root(big_num(c.n.hi, c.n.lo), root), "");
    // Widening hi before the multiplication matters: 10000000 * 10^8 does not fit in 32 bits.
    const std::int64_t n = std::int64_t{c.n.hi} * big_base + c.n.lo;
    const std::int64_t r = std::int64_t{root.hi} * big_base + root.lo;
    EXPECT_LE(r * r, n);
    EXPECT_GT((r + 1) * (r + 1), n);
  }
}

TEST(root, negative_argument_reports_once_and_gives_one) {
  // One negative number in each shape: a negative lo alone, the result of a subtraction, {-1,
  // 99999995}, and both limbs negated. The sign has to be recognised in all three.
  for (const big_num n : {big_num(0, -1), big_num(5) - 10, big_num(-3, -3)}) {
    big_num root;
    EXPECT_EQ(captured_root(n, root), "Errore: radice di un numero negativo.\n");
    expect_limbs(root, {0, 1});
  }
}

// An input text, the number read from it, what is left in the stream afterwards, and whether the
// stream is then in a failed state.
struct read_case {
  const char* input;
  limbs value;
  const char* rest;
  bool failed;
};

TEST(streams, extraction) {
  // Exactly one byte after the digits is consumed, so "\r\n" leaves its line feed behind. Leading
  // spaces are not skipped: in " 12" the space ends an empty run and the value is 0. A run cut off
  // by the end of input keeps its value although the stream fails.
  const read_case cases[] = {
      {"123\n", {0, 123}, "", false},
      {"12a4", {0, 12}, "4", false},
      {" 12\n", {0, 0}, "12\n", false},
      {"", {0, 0}, "", true},
      {"007x", {0, 7}, "", false},
      {"123", {0, 123}, "", true},  // end of input ends the run
      {"1000000000000000\r\n", {10000000, 0}, "\n", false},
      {"-5\n", {0, 0}, "5\n", false},
      // The bytes either side of '0'..'9' end the number too.
      {"5:7", {0, 5}, "7", false},
      {"5/7", {0, 5}, "7", false},
      {":5", {0, 0}, "5", false},
      {"/5", {0, 0}, "5", false},
      {"99999999999999999999 z", {2147483647, 99999999}, "z", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    std::istringstream in(c.input);
    // Nonzero limbs beforehand show that an empty run stores 0 and does not leave the old value.
    big_num v{4, 4};
    in >> v;
    expect_limbs(v, c.value);
    EXPECT_EQ(in.fail(), c.failed);
    // The state is cleared after it has been checked, since getline extracts nothing from a failed
    // stream and any leftover would go unseen.
    in.clear();
    std::string rest;
    // None of the inputs holds a NUL, so using it as the delimiter takes everything left, line
    // feeds included.
    std::getline(in, rest, '\0');
    EXPECT_EQ(rest, c.rest);
  }
}

TEST(streams, extraction_consumes_a_long_run_whole) {
  // The value saturates long before the 200 digits end, but the remaining digits must still be
  // consumed. Otherwise they would appear in front of "tail".
  std::istringstream in(std::string(200, '7') + "#tail");
  big_num v;
  in >> v;
  expect_limbs(v, {2147483647, 99999999});
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "tail");
}

TEST(streams, extraction_from_a_failed_stream_gives_zero) {
  std::istringstream in("42");
  in.setstate(std::ios::failbit);
  big_num v{1, 1};
  in >> v;
  // Nothing is read from the failed stream, yet the old {1, 1} is replaced by zero.
  expect_limbs(v, {0, 0});
}

TEST(streams, insertion) {
  // Below a nonzero hi, lo is padded to eight digits: {12, 5} prints as 12 followed by 00000005.
  // The two limbs are combined before the sign is printed, so {-1, 99999995} gives -5. The last
  // case has the lowest possible hi, whose magnitude does not fit in 32 bits; it is written as a
  // subtraction because 2147483648 is not an int literal.
  const struct {
    limbs v;
    const char* text;
  } cases[] = {
      {{0, 0}, "0"},
      {{0, -1}, "-1"},
      {{1, 0}, "100000000"},
      {{12, 5}, "1200000005"},
      {{3, 10000000}, "310000000"},
      {{-3, -5}, "-300000005"},  // negated value
      {{-1, 99999995}, "-5"},    // negative result of a subtraction
      {{-2, 0}, "-200000000"},
      {{2147483647, 99999999}, "214748364799999999"},
      {{-2147483647 - 1, 0}, "-214748364800000000"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    out << big_num(c.v.hi, c.v.lo);
    EXPECT_EQ(out.str(), c.text);
  }
}

}  // namespace

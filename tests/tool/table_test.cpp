// What make_prime_table writes: the full default table, the reach for a given
// --max-n, and the exact layout.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "int64_reference.h"
#include "tool_harness.h"

namespace tool_test {
namespace {

// N follows in plain digits, so a test gets the full header by appending the --max-n value as it
// was given.
const std::string header_prefix = "Numeri primi per scomporre ogni N fino a ";

// The default table is about 17 MB, so each test process makes it once.
class default_table : public testing::Test {
 protected:
  // GoogleTest calls this once before the suite's first test, and the static members carry the
  // outcome to each of them. Nothing is asserted here; SetUp does that for each test.
  static void SetUpTestSuite() {
    folder_ = std::make_unique<scratch>();
    result_ = folder_->run({});
    entries_ = folder_entries(folder_->path());
    // read_file throws when there is no file, so a failed run leaves text_ empty and SetUp reports
    // the exit status with the tool's own message.
    if (result_.exit_status == 0) text_ = read_file(folder_->path() / "numeriPrimi.txt");
  }
  static void TearDownTestSuite() {
    folder_.reset();
    // Assigning a new string lets go of the large buffer, where clear() would normally keep it.
    text_ = std::string();
  }

  // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests below can rely on a
  // successful run and on text_ being filled.
  void SetUp() override {
    ASSERT_EQ(result_.exit_status, 0) << result_.err;
    ASSERT_EQ(entries_, std::vector<std::string>{"numeriPrimi.txt"});
  }

  // A pointer, so that the folder is made and removed within the suite and not during the
  // program's static initialization and exit.
  static inline std::unique_ptr<scratch> folder_;
  static inline run_result result_;
  static inline std::vector<std::string> entries_;
  static inline std::string text_;
};

TEST_F(default_table, is_laid_out_with_a_readable_header) {
  EXPECT_EQ(result_.out, "");
  EXPECT_EQ(result_.err, "");
  EXPECT_EQ(table_header(text_), header_prefix + "1000000000000000");
  EXPECT_TRUE(has_table_layout(text_));
}

TEST_F(default_table, holds_every_prime_through_the_first_not_below_31622777) {
  // 31622776 is the whole-number square root of 10^15.
  static_assert(u64{31622776} * 31622776 <= 1'000'000'000'000'000);
  // Together the two assertions pin the root at compile time: 31622776 squared is at most 10^15,
  // and the next number squared is above it.
  static_assert(u64{31622777} * 31622777 > 1'000'000'000'000'000);
  // The search for the last prime starts at root + 1 and uses the reference's primality test, so
  // the expected end does not come from the tool.
  u64 expected_last = 31622777;
  while (!int64_reference::is_prime(static_cast<std::int64_t>(expected_last))) ++expected_last;

  const std::vector<u64> values = table_values(text_);
  EXPECT_EQ(values, primes_up_to(expected_last));

  // In ascending values, the position of the first one not below the bound equals the number of
  // values below it.
  const auto count_below = [&](u64 bound) {
    return std::lower_bound(values.begin(), values.end(), bound) - values.begin();
  };
  // These are the well-known counts of primes below 10^4, 10^6 and 10^7. They check the table by a
  // second route, apart from the reference list it was just compared with.
  EXPECT_EQ(count_below(10'000), 1229);
  EXPECT_EQ(count_below(1'000'000), 78498);
  EXPECT_EQ(count_below(10'000'000), 664579);
  // With fewer than two values, size() - 2 would wrap round and index far outside the vector.
  ASSERT_GE(values.size(), 2u);
  EXPECT_EQ(values.back(), expected_last);
  // The last value but one still lies below the target, so the table stops at the first prime that
  // reaches it and holds none beyond.
  EXPECT_LT(values[values.size() - 2], 31622777u);
}

struct reach_row {
  const char* name;
  // Kept as text because it serves twice: as the argument, and as the end of the expected header.
  const char* max_n;
  u64 last;  // the first prime >= isqrt(max_n) + 1
};

void PrintTo(const reach_row& row, std::ostream* out) {
  *out << row.name;
}

class reach : public testing::TestWithParam<reach_row> {};

// The limit is the whole-number root of N plus one, and the table ends at the first prime not
// below it. For N = 24 the root is 4 and the limit 5, itself a prime; for N = 25 the limit is 6,
// so the table goes on to 7.
TEST_P(reach, ends_at_the_first_prime_above_the_square_root) {
  const reach_row& row = GetParam();
  scratch folder;
  const run_result result = folder.run({"--max-n", row.max_n});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  ASSERT_EQ(folder_entries(folder.path()), std::vector<std::string>{"numeriPrimi.txt"});

  const std::string text = read_file(folder.path() / "numeriPrimi.txt");
  EXPECT_EQ(table_header(text), header_prefix + row.max_n);
  EXPECT_TRUE(has_table_layout(text));
  // Comparing the full list finds a missing or extra value anywhere, not just a wrong end.
  EXPECT_EQ(table_values(text), primes_up_to(row.last));
}

// Several rows sit on either side of a square, where the root steps up: 8 ends at 3, but 9 has
// limit 4 and ends at 5. The large pair does the same around 1000003 squared: one below it the
// limit is 1000003, a prime; at the square it is 1000004, and the next prime is 1000033.
INSTANTIATE_TEST_SUITE_P(
    max_n, reach,
    testing::Values(reach_row{"n1", "1", 2},            // r = 1, limit 2
                    reach_row{"n3", "3", 2},            // r = 1
                    reach_row{"n4", "4", 3},            // r = 2, limit 3
                    reach_row{"n8", "8", 3},            // r = 2
                    reach_row{"n9", "9", 5},            // r = 3, limit 4
                    reach_row{"n24", "24", 5},          // r = 4, limit 5
                    reach_row{"n25", "25", 7},          // r = 5, limit 6
                    reach_row{"n100", "100", 11},       // r = 10, limit 11
                    reach_row{"n120", "120", 11},       // r = 10
                    reach_row{"n121", "121", 13},       // r = 11, limit 12
                    reach_row{"n10000", "10000", 101},  // r = 100, limit 101
                    reach_row{"just_below_1000003_squared", "1000006000008", 1000003},
                    reach_row{"at_1000003_squared", "1000006000009", 1000033}),
    row_name());

// One command line with the file it should make and that file's whole content.
struct exact_row {
  const char* name;
  std::vector<std::string> args;
  const char* output;  // relative to the working folder
  const char* content;
};

void PrintTo(const exact_row& row, std::ostream* out) {
  *out << row.name;
}

class exact_content : public testing::TestWithParam<exact_row> {};

TEST_P(exact_content, is_written_byte_for_byte) {
  const exact_row& row = GetParam();
  scratch folder;
  // The tool refuses an output folder that does not exist, so the rows that write into sub need it
  // made beforehand. The other rows have it too, which is why the listing below skips folders.
  std::filesystem::create_directory(folder.path() / "sub");
  const run_result result = folder.run(row.args);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(read_file(folder.path() / row.output), row.content);

  // The table is the only file, in the working folder and its subfolder.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
    if (!entry.is_directory()) {
      // generic_string() uses forward slashes on every system, so a row can spell its path as
      // sub/table.txt on Windows too.
      files.push_back(entry.path().lexically_relative(folder.path()).generic_string());
    }
  }
  EXPECT_EQ(files, std::vector<std::string>{row.output});
}

// 784 has root 28 and limit 29, the tenth prime: the line must end there with neither a tab nor an
// empty line after it. 841 has limit 30, so 31 is added and starts a new line. The last two rows
// cover both ways of giving a value and both orders of the options.
INSTANTIATE_TEST_SUITE_P(
    layout, exact_content,
    testing::Values(exact_row{"single_value",
                              {"--max-n", "1"},
                              "numeriPrimi.txt",
                              "Numeri primi per scomporre ogni N fino a 1\n"
                              "2\n"},
                    // 784 = 28^2: exactly ten primes, one full line.
                    exact_row{"one_full_line",
                              {"--max-n", "784"},
                              "numeriPrimi.txt",
                              "Numeri primi per scomporre ogni N fino a 784\n"
                              "2\t3\t5\t7\t11\t13\t17\t19\t23\t29\n"},
                    // 841 = 29^2: the eleventh prime opens a second line.
                    exact_row{"eleven_values",
                              {"--max-n", "841"},
                              "numeriPrimi.txt",
                              "Numeri primi per scomporre ogni N fino a 841\n"
                              "2\t3\t5\t7\t11\t13\t17\t19\t23\t29\n"
                              "31\n"},
                    exact_row{"equals_forms_into_a_subfolder",
                              {"--max-n=100", "--output=sub/table.txt"},
                              "sub/table.txt",
                              "Numeri primi per scomporre ogni N fino a 100\n"
                              "2\t3\t5\t7\t11\n"},
                    exact_row{"separate_output_value",
                              {"--output", "sub/t.txt", "--max-n", "4"},
                              "sub/t.txt",
                              "Numeri primi per scomporre ogni N fino a 4\n"
                              "2\t3\n"}),
    row_name());

}  // namespace
}  // namespace tool_test

// The real prime_factors executable on bad and awkward input: each row runs in
// a temporary folder of its own with its own standard input and table, and
// must write exactly the expected standard output, exit with status 0 and
// leave standard error empty.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "dialogue_cases.h"
#include "dialogue_texts.h"
#include "int64_reference.h"
#include "run_program.h"
#include "scratch_folder.h"
#include "table_model.h"

namespace {

namespace fs = std::filesystem;

using namespace dialogue_texts;
// Few values, but the last one reaches the limit of every N up to 10^15.
const std::string wide_table = "Numeri primi\n2\t3\t5\t99999999\n";

enum class table_kind { file, missing, directory };
using test_support::input_kind;

struct row {
  std::string name;
  std::string input;  // standard input
  std::string want;   // the whole standard output
  std::string table = small_table;
  table_kind table_as = table_kind::file;
  input_kind input_as = input_kind::text;
};

class bad_input : public testing::Test {
 protected:
  // Runs the program once in a folder of the row's own and checks all it left.
  void expect_row(const row& r) {
    SCOPED_TRACE(r.name);
    const fs::path dir = base_ / std::to_string(runs_++);
    fs::create_directories(dir);
    const fs::path table = dir / "numeriPrimi.txt";
    if (r.table_as == table_kind::file) {
      std::ofstream(table, std::ios::binary) << r.table;
    } else if (r.table_as == table_kind::directory) {
      fs::create_directory(table);
    }
    const test_support::run_result result =
        test_support::run_program({.program = PRIME_FACTORS_EXE,
                                   .folder = dir,
                                   .input = r.input,
                                   .input_as = r.input_as});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, test_support::console_text(r.want));
    EXPECT_EQ(result.err, "");
    fs::remove_all(dir);
  }

  scratch_folder scratch_{"bad_input"};
  const fs::path& base_ = scratch_.path();
  int runs_ = 0;
};

// The rows of dialogues.txt's [bad input] section, and the inputs that only
// a console can give: an input device that ends at once, and no input at
// all.
TEST_F(bad_input, standard_input) {
  for (const auto& c : dialogue_cases::load(DIALOGUES_FILE, "bad input")) {
    ASSERT_TRUE(c.table == "small" || c.table == "wide") << c.name;
    expect_row({.name = c.name,
                .input = c.input,
                .want = c.want,
                .table = c.table == "wide" ? wide_table : small_table});
  }
  const row rows[] = {
      {.name = "end of input at once (/dev/null)",
       .input = "",
       .want = range_text,
       .input_as = input_kind::empty_device},
      {.name = "standard input closed",
       .input = "",
       .want = range_text,
       .input_as = input_kind::closed},
  };
  for (const row& r : rows) expect_row(r);
}

TEST_F(bad_input, table) {
  const row rows[] = {
      {.name = "missing table",
       .input = "12\n\n",
       .want = missing_text,
       .table_as = table_kind::missing},
      {.name = "a directory in its place",
       .input = "12\n\n",
       .want = missing_text,
       .table_as = table_kind::directory},
      {.name = "a missing table is not opened for N out of range",
       .input = "0\n\n",
       .want = range_text,
       .table_as = table_kind::missing},
      {.name = "empty table",
       .input = "12\n\n",
       .want = too_short_text("12"),
       .table = ""},
      {.name = "header only",
       .input = "12\n\n",
       .want = too_short_text("12"),
       .table = "Numeri primi\n"},
      {.name = "header only, no line end",
       .input = "12\n\n",
       .want = too_short_text("12"),
       .table = "Numeri primi"},
      {.name = "CR LF",
       .input = "35\n\n",
       .want = factors_text("35", "5  7  "),
       .table = "Numeri primi\r\n2\t3\t5\t7\r\n11\r\n"},
      // 1\r3 is 13, not 103: carriage returns are dropped wherever they are.
      {.name = "a carriage return inside a value",
       .input = "221\n\n",
       .want = factors_text("221", "13  17  "),
       .table = "h\n1\r3\t17\n"},
      {.name = "blank lines",
       .input = "35\n\n",
       .want = factors_text("35", "5  7  "),
       .table = "h\n\n\n2\t3\n\n5\t7\n\n"},
      {.name = "a leading tab",
       .input = "35\n\n",
       .want = factors_text("35", "5  7  "),
       .table = "h\n\t2\t3\n\t5\t7\n"},
      {.name = "two tabs in a row and trailing tabs",
       .input = "35\n\n",
       .want = factors_text("35", "5  7  "),
       .table = "h\n2\t\t3\t\n5\t\t7\t\n"},
      {.name = "no line end after the last value",
       .input = "35\n\n",
       .want = factors_text("35", "5  7  "),
       .table = "h\n2\t3\t5\t7"},
      {.name = "values 0 and 1",
       .input = "6\n\n",
       .want = factors_text("6", "2  3  "),
       .table = "h\n0\t1\t0\t1\t2\t3\n"},
      // 2^64 + 5 saturates, far above the limit 6; wrapped, it would be 5.
      {.name = "an over-long value",
       .input = "25\n\n",
       .want = factors_text("25", "25"),
       .table = "h\n2\t3\t18446744073709551621\t5\n"},
      {.name = "a letter in a value counts as the digit 0",
       .input = "10\n\n",
       .want = factors_text("10", "10  "),
       .table = "h\n1a\t3\n"},
      {.name = "values not ascending",
       .input = "30\n\n",
       .want = factors_text("30", "5  3  2  "),
       .table = "h\n5\t3\t2\t11\n"},
      // The list stops at 7, the first value >= 7 = isqrt(42) + 1.
      {.name = "a first value already at the limit",
       .input = "42\n\n",
       .want = factors_text("42", "7  6"),
       .table = "h\n7\t2\t3\n"},
      {.name = "a first line of primes is the header",
       .input = "12\n\n",
       .want = factors_text("12", "12"),
       .table = "2\t3\t5\t7\n11\t13\n"},
      {.name = "the limit is isqrt(N) + 1: 48 reaches it",
       .input = "48\n\n",
       .want = factors_text("48", "2  2  2  2  3  "),
       .table = "h\n2\t3\t5\t7\n"},
      {.name = "the limit is isqrt(N) + 1: 49 does not",
       .input = "49\n\n",
       .want = too_short_text("49"),
       .table = "h\n2\t3\t5\t7\n"},
      {.name = "101^2 needs the prime after the table's last, 101",
       .input = "10201\n\n",
       .want = too_short_text("10201")},
      {.name = "a table far too short for N",
       .input = "999999999999989\n\n",
       .want = too_short_text("999999999999989")},
  };
  for (const row& r : rows) expect_row(r);
}

// --- Random tables -------------------------------------------------------------
// What to expect is worked out by the table model and the reference printer.

// The output for N in 1..10^15 with this table.
std::string expected_output(const std::int64_t n, const std::string& table) {
  const table_model::reading list = table_model::read(
      table, {0, static_cast<std::int32_t>(int64_reference::isqrt(n) + 1)});
  const std::string n_text = std::to_string(n);
  return list.reaches
             ? factors_text(n_text, int64_reference::printed_factors(n, list.values))
             : too_short_text(n_text);
}

TEST_F(bad_input, random_tables) {
  // mt19937's output is the same everywhere for a given seed.
  std::mt19937 gen(20261215);
  std::string binary(65536, '\0');
  for (char& c : binary) c = static_cast<char>(gen() >> 24);
  // Short fields of digits, with spaces, letters and carriage returns among
  // them: long lists of small values, few of them prime.
  const std::string alphabet = "0123456789\t\t\t\t\t\n\r\r x";
  std::string characters(65536, '\0');
  for (char& c : characters) c = alphabet[gen() % alphabet.size()];

  // 16765056000 = 2^10 * 3^5 * 5^3 * 7^2 * 11.
  for (const std::int64_t n :
       {std::int64_t{1}, std::int64_t{8633}, std::int64_t{16765056000}}) {
    expect_row({.name = "random bytes, N = " + std::to_string(n),
                .input = std::to_string(n) + "\n\n",
                .want = expected_output(n, binary),
                .table = binary});
    expect_row({.name = "random table characters, N = " + std::to_string(n),
                .input = std::to_string(n) + "\n\n",
                .want = expected_output(n, characters),
                .table = characters});
  }
}

TEST_F(bad_input, ten_megabyte_line) {
  // Every prime up to 18729703 on one line of 10 MB, then 18729707: for
  // N = 18729703 * 18729707 the limit is 18729705, so the whole line is read
  // and both factors come from its far end.
  const std::vector<std::int64_t> primes = int64_reference::primes_below(18729708);
  std::string table = "Numeri primi\n";
  for (const std::int64_t p : primes) {
    if (p != primes.front()) table += '\t';
    table += std::to_string(p);
  }
  table += '\n';
  ASSERT_EQ(primes.size(), 1194901u);
  ASSERT_GT(table.size(), 10000000u);
  ASSERT_EQ(table.substr(table.size() - 18), "18729703\t18729707\n");
  expect_row({.name = "one 10 MB line",
              .input = "350801849387021\n\n",
              .want = factors_text("350801849387021", "18729703  18729707  "),
              .table = table});
}

}  // namespace

// The real prime_factors executable, end to end: each run in a temporary
// folder of its own with a table fixture and a given standard input, standard
// output compared byte for byte, exit status 0 and nothing on standard error.
// These are the dialogues of ordinary use; tests/bad_input tries the bad and
// awkward inputs and tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "dialogue_texts.h"
#include "dialogue.h"
#include "run_program.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

using namespace dialogue_texts;

using test_support::console_text;

enum class table_kind { file, link_to_full };

class prime_factors_run : public testing::Test {
 protected:
  test_support::run_result run(const std::string& input, table_kind kind) {
    const fs::path table_path = dir_ / "numeriPrimi.txt";
    fs::remove_all(table_path);
    switch (kind) {
      case table_kind::file:
        std::ofstream(table_path, std::ios::binary) << small_table;
        break;
      case table_kind::link_to_full: {
        // A copy where links are not to be had (Windows without the right
        // to make them).
        std::error_code no_link;
        fs::create_symlink(FULL_TABLE, table_path, no_link);
        if (no_link) fs::copy_file(FULL_TABLE, table_path);
        break;
      }
    }
    return test_support::run_program(
        {.program = PRIME_FACTORS_EXE, .folder = dir_, .input = input});
  }

  void expect_run(const std::string& input, const std::string& want,
                  table_kind kind = table_kind::file) {
    const test_support::run_result r = run(input, kind);
    EXPECT_EQ(r.out, console_text(want));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_status, 0);
  }

  scratch_folder scratch_{"app_tests"};
  const fs::path& dir_ = scratch_.path();
};

TEST_F(prime_factors_run, example_dialogues) {
  const struct {
    const char* input;
    const char* n;
    const char* factors;
  } cases[] = {
      {"12\n\n", "12", "2  2  3  "},
      {"2\n\n", "2", "2  "},
      {"3\n\n", "3", "3"},
      {"14\n\n", "14", "2  7"},
      {"97\n\n", "97", "97"},
      {"9409\n\n", "9409", "97  97  "},
      {"10200\n", "10200", "2  2  2  3  5  5  17  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    expect_run(c.input, factors_text(c.n, c.factors));
  }
}

TEST_F(prime_factors_run, full_table_round_trip) {
  if (std::string(FULL_TABLE).empty()) GTEST_SKIP() << "built without the full table";
  const struct {
    const char* n;
    const char* factors;
  } cases[] = {
      {"1000000000000000",
       "2  2  2  2  2  2  2  2  2  2  2  2  2  2  2  5  5  5  5  5  5  5  5  5  5  5  5  "
       "5  5  5  "},
      {"999999999999989", "999999999999989"},
      {"999997874844049", "31622743  31622743  "},
      {"999998950017311", "31622743  31622777  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    expect_run(std::string(c.n) + "\n\n", factors_text(c.n, c.factors),
               table_kind::link_to_full);
  }
  expect_run("1000000000000001\n\n", range_text, table_kind::link_to_full);
}

// The same dialogue in-process, with streams that are not the console.
TEST(run_dialogue, in_process) {
  const scratch_folder dir("dialogue");
  const std::string table = (dir.path() / "numeriPrimi.txt").string();
  std::ofstream(table) << small_table;
  std::istringstream in("12\n\n");
  std::ostringstream out;
  EXPECT_EQ(run_dialogue(in, out, table.c_str()), 0);
  EXPECT_EQ(out.str(), factors_text("12", "2  2  3  "));
}

}  // namespace

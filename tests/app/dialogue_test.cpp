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

#include "dialogue_cases.h"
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

// The rows of dialogues.txt's [ordinary] section with the table of the
// fixture, then those with the build's full table.
TEST_F(prime_factors_run, example_dialogues) {
  for (const auto& c : dialogue_cases::load(DIALOGUES_FILE, "ordinary")) {
    if (c.table != "small") continue;
    SCOPED_TRACE(c.name);
    expect_run(c.input, c.want);
  }
}

TEST_F(prime_factors_run, full_table_round_trip) {
  if (std::string(FULL_TABLE).empty()) GTEST_SKIP() << "built without the full table";
  int rows = 0;
  for (const auto& c : dialogue_cases::load(DIALOGUES_FILE, "ordinary")) {
    if (c.table != "full") continue;
    SCOPED_TRACE(c.name);
    expect_run(c.input, c.want, table_kind::link_to_full);
    ++rows;
  }
  EXPECT_GT(rows, 0);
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

// Run after run in one process, as the page runs the dialogue: each run
// ended with release_dialogue_memory, every row answers in the third round as
// in the first. The full table's rows, where the build has it, make lists of
// many blocks, of every group size.
TEST(run_dialogue, again_after_release) {
  const scratch_folder dir("dialogue");
  const std::string small = (dir.path() / "numeriPrimi.txt").string();
  std::ofstream(small) << small_table;
  const bool full = !std::string(FULL_TABLE).empty();
  const auto cases = dialogue_cases::load(DIALOGUES_FILE, "ordinary");
  int rows = 0;
  for (int round = 1; round <= 3; ++round) {
    for (const auto& c : cases) {
      if (c.table != "small" && !(full && c.table == "full")) continue;
      SCOPED_TRACE(c.name + ", round " + std::to_string(round));
      std::istringstream in(c.input);
      std::ostringstream out;
      EXPECT_EQ(run_dialogue(in, out, c.table == "full" ? FULL_TABLE : small.c_str()), 0);
      release_dialogue_memory();
      EXPECT_EQ(out.str(), c.want);
      ++rows;
    }
  }
  EXPECT_GT(rows, 3);
}

}  // namespace

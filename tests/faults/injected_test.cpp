// The real programs on Linux with faults from outside: libc's malloc, write,
// fsync, rename and close made to fail by fiu-run, and a memory limit. Each
// run must end as the program promises: prime_factors with its dialogue
// complete or cut short by the out-of-memory message, and exit status 0;
// make_prime_table with its message, exit status 1, the old table whole and
// no temporary file left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "run_program.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace dialogue_texts;

constexpr const char* fiu_run = FIU_RUN;

bool has_fiu() {
  return fiu_run[0] != '\0';
}

// fiu-run with the failure point given enabled, and no control pipes.
std::vector<std::string> under_fiu(const std::string& enable) {
  return {fiu_run, "-x", "-f", "", "-c", enable};
}

const std::string& message = out_of_memory_ending;

// Whether out is the whole dialogue for n, or a true part of it followed by
// the message.
testing::AssertionResult whole_or_cut_short(const std::string& out,
                                            const std::string& whole) {
  if (out == whole) return testing::AssertionSuccess();
  if (out.size() >= message.size() && out.ends_with(message) &&
      whole.starts_with(out.substr(0, out.size() - message.size()))) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "neither the whole dialogue nor cut short:\n"
                                     << out;
}

// prime_factors in a folder of its own, with the full table the build wrote.
class prime_factors_under_faults : public testing::Test {
 protected:
  void SetUp() override {
    if (std::string(FULL_TABLE).empty()) GTEST_SKIP() << "this build writes no table";
    fs::create_symlink(FULL_TABLE, dir_.path() / "numeriPrimi.txt");
  }

  test_support::run_result run(const std::string& input,
                               const std::vector<std::string>& launcher) const {
    return test_support::run_program({.program = PRIME_FACTORS_EXE,
                                      .folder = dir_.path(),
                                      .input = input,
                                      .launcher = launcher});
  }

  scratch_folder dir_{"injected"};
};

struct known {
  const char* n;
  const char* factors;
};

TEST_F(prime_factors_under_faults, malloc_failing_at_random) {
  if (!has_fiu()) GTEST_SKIP() << "fiu-run is not installed, or this build is sanitized";
  const known numbers[] = {
      {"999999999999989", "999999999999989"},  // every table value tried
      {"590616041299076", "2  2  13  103  60091  1835081  "},
      {"360", "2  2  2  3  3  5  "},
  };
  int cut_short = 0;
  int runs = 0;
  for (const char* probability : {"0.001", "0.01", "0.1", "0.5", "1"}) {
    for (const known& k : numbers) {
      for (int round = 0; round < 4; ++round) {
        const test_support::run_result r =
            run(std::string(k.n) + "\n\n",
                under_fiu(std::string("enable_random name=libc/mm/malloc,probability=") +
                          probability));
        SCOPED_TRACE(std::string("probability ") + probability + ", n " + k.n);
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(whole_or_cut_short(r.out, factors_text(k.n, k.factors)));
        cut_short += r.out.ends_with(message) ? 1 : 0;
        ++runs;
      }
    }
  }
  // Every allocation fails at probability 1: the injector did its work.
  EXPECT_GE(cut_short, 12) << "of " << runs << " runs";
}

TEST(prime_factors_under_memory_limit, a_table_that_never_reaches_the_limit) {
  if (!MEMORY_LIMIT_RUNS) {
    GTEST_SKIP() << "a sanitized or cross build does not run under a memory limit";
  }
  // Sixteen million values of 2, none of which reaches the limit for 10^15:
  // the loader would keep them all, 256 MB of list for a 32 MB file. Under
  // Node the limit is the one the program was linked with, and the address
  // space limit asked for here does not apply.
  const scratch_folder dir("memory_limit");
  {
    std::ofstream table(dir.path() / "numeriPrimi.txt", std::ios::binary);
    table << "Numeri primi\n";
    const std::string block(1 << 20, '2');
    std::string lines;
    for (std::size_t i = 0; i < block.size(); ++i) lines += "2\n";
    for (int i = 0; i < 16; ++i) table << lines;
  }
  const test_support::run_result r =
      test_support::run_program({.program = PRIME_FACTORS_EXE,
                                 .folder = dir.path(),
                                 .input = "1000000000000000\n\n",
                                 .address_space_limit = std::uint64_t{160} << 20});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, intro + message);
}

// make_prime_table over an old table, with one call of libc failing; the
// calls on files fail with EIO.
struct tool_fault {
  const char* name;
  const char* enable;
  const char* says;  // its whole standard error, the temporary file as .tmpXXXXXX
};

// The text with the random part of the temporary file's name, the six
// characters after ".tmp", written as XXXXXX.
std::string with_temporary_name_masked(std::string text) {
  for (std::size_t at = text.find(".tmp"); at != std::string::npos;
       at = text.find(".tmp", at + 4)) {
    text.replace(at + 4, std::min<std::size_t>(6, text.size() - at - 4), "XXXXXX");
  }
  return text;
}

void PrintTo(const tool_fault& f, std::ostream* os) {
  *os << f.name;
}

class make_prime_table_under_faults : public testing::TestWithParam<tool_fault> {};

TEST_P(make_prime_table_under_faults, keeps_the_old_table_and_leaves_no_temporary_file) {
  if (!has_fiu()) GTEST_SKIP() << "fiu-run is not installed, or this build is sanitized";
  const tool_fault& f = GetParam();
  const scratch_folder dir("tool_fault");
  const std::string old_table = "old\n2\t3\t5\n";
  std::ofstream(dir.path() / "numeriPrimi.txt", std::ios::binary) << old_table;

  const test_support::run_result r =
      test_support::run_program({.program = MAKE_PRIME_TABLE_EXE,
                                 .folder = dir.path(),
                                 .launcher = under_fiu(f.enable)});
  EXPECT_EQ(r.exit_status, 1) << r.err;
  EXPECT_EQ(with_temporary_name_masked(r.err), f.says);
  EXPECT_EQ(slurp(dir.path() / "numeriPrimi.txt"), old_table);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"numeriPrimi.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    libc, make_prime_table_under_faults,
    testing::Values(
        tool_fault{"write", "enable name=posix/io/rw/write,failinfo=5",
                   "make_prime_table: cannot write 'numeriPrimi.txt.tmpXXXXXX': "
                   "Input/output error\n"},
        tool_fault{"fsync", "enable name=posix/io/sync/fsync,failinfo=5",
                   "make_prime_table: cannot flush 'numeriPrimi.txt.tmpXXXXXX': "
                   "Input/output error\n"},
        tool_fault{"rename", "enable name=posix/io/dir/rename,failinfo=5",
                   "make_prime_table: cannot rename 'numeriPrimi.txt.tmpXXXXXX' to "
                   "'numeriPrimi.txt': Input/output error\n"},
        tool_fault{"close", "enable name=posix/io/oc/close,failinfo=5",
                   "make_prime_table: cannot close 'numeriPrimi.txt.tmpXXXXXX': "
                   "Input/output error\n"},
        tool_fault{"malloc", "enable name=libc/mm/malloc",
                   "make_prime_table: out of memory while sieving the primes and writing "
                   "the table (an existing table is left as it was)\n"}),
    [](const testing::TestParamInfo<tool_fault>& param) {
      return std::string(param.param.name);
    });

}  // namespace

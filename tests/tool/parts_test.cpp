// make_prime_table's parts in-process, each alone: the sieve, the table's
// text in chunks, and the file that replaces a table whole.

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "replace_whole.h"
#include "sieve.h"
#include "tool_error.h"
#include "tool_harness.h"

namespace tool_test {
namespace {

namespace fs = std::filesystem;
using prime_table::replacement_file;
using prime_table::tool_error;

// --- The sieve ------------------------------------------------------------

std::vector<u64> sieved_through(u64 target) {
  std::vector<u64> primes;
  prime_table::for_each_prime_through_first_at_least(target,
                                                     [&](u64 p) { primes.push_back(p); });
  return primes;
}

TEST(sieve, ends_at_the_first_prime_not_below_the_target) {
  // A segment holds 32768 odd numbers: the first covers 3 .. 65537, the
  // second starts at 65539.
  const struct {
    const char* name;
    u64 target;
    u64 last;
  } cases[] = {
      {"below 2", 0, 2},
      {"2 itself", 2, 2},
      {"3, the first odd", 3, 3},
      {"a composite target", 90, 97},
      {"65537, the last odd of the first segment, a prime", 65537, 65537},
      {"65538, the answer in the second segment", 65538, 65539},
      {"a gap across the second segment's end", 131070, 131071},
      {"the third segment's first odd", 131075, 131101},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sieved_through(c.target), primes_up_to(c.last));
  }
}

TEST(sieve, isqrt_at_squares_and_just_below) {
  // 44721359^2 is just below 2 * 10^15, the most the sieve asks for.
  for (const u64 r : {u64{1}, u64{2}, u64{3}, u64{99999999}, u64{31622776}, u64{31622777},
                      u64{44721359}}) {
    SCOPED_TRACE(r);
    EXPECT_EQ(prime_table::isqrt(r * r), r);
    EXPECT_EQ(prime_table::isqrt(r * r - 1), r - 1);
    EXPECT_EQ(prime_table::isqrt(r * r + 2 * r), r);  // (r + 1)^2 - 1
  }
  EXPECT_EQ(prime_table::isqrt(0), 0u);
}

// --- The table's text -------------------------------------------------------

TEST(table_writer, chunks_join_into_the_table_text) {
  // About 1.7 MB of text: more than one buffer, cut inside a line.
  const std::vector<u64> primes = primes_up_to(3'000'000);
  std::string expected = "header\n";
  for (std::size_t i = 0; i < primes.size(); ++i) {
    expected += std::to_string(primes[i]);
    expected += (i + 1 == primes.size() || i % 10 == 9) ? '\n' : '\t';
  }

  std::vector<std::string> chunks;
  prime_table::table_writer writer(
      [&](std::string_view chunk) { chunks.emplace_back(chunk); });
  writer.put_line("header");
  for (const u64 p : primes) writer.put_prime(p);
  writer.finish();

  ASSERT_GE(chunks.size(), 2u);
  std::string joined;
  for (const std::string& chunk : chunks) {
    EXPECT_LE(chunk.size(), std::size_t{1} << 20);
    EXPECT_FALSE(chunk.empty());
    joined += chunk;
  }
  EXPECT_EQ(joined, expected);
}

// --- The file that is replaced whole ----------------------------------------

const std::string older = "the older table\n";

class replacement : public testing::Test {
 protected:
  replacement() { write_file(target_, older); }

  std::vector<std::string> entries() const { return folder_entries(folder_.path()); }

  scratch_folder folder_{"replacement"};
  fs::path target_ = folder_.path() / "numeriPrimi.txt";
};

TEST_F(replacement, commit_puts_the_new_content_in_place) {
  {
    replacement_file file(target_.string());
    const fs::path temporary = file.temporary_path();
    EXPECT_EQ(temporary.parent_path(), target_.parent_path());
    EXPECT_TRUE(temporary.filename().string().starts_with("numeriPrimi.txt.tmp"));
    file.write("new ");
    file.write("content\n");
    EXPECT_EQ(read_file(target_), older);  // untouched until the commit
    file.commit();
  }
  EXPECT_EQ(read_file(target_), "new content\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"numeriPrimi.txt"});
}

TEST_F(replacement, a_new_target_is_made) {
  const fs::path fresh = folder_.path() / "fresh.txt";
  {
    replacement_file file(fresh.string());
    file.write("x\n");
    file.commit();
  }
  EXPECT_EQ(read_file(fresh), "x\n");
}

TEST_F(replacement, abandoned_leaves_the_older_table_alone) {
  try {
    replacement_file file(target_.string());
    file.write(std::string(100'000, 'y'));
    throw std::runtime_error("the writer gave up");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(read_file(target_), older);
  EXPECT_EQ(entries(), std::vector<std::string>{"numeriPrimi.txt"});
}

TEST_F(replacement, refuses_a_folder_and_a_missing_folder) {
  const struct {
    const char* name;
    fs::path target;
  } cases[] = {
      {"the target is a folder", folder_.path()},
      {"the folder is missing", folder_.path() / "missing" / "t.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      replacement_file file(c.target.string());
      ADD_FAILURE() << "accepted";
    } catch (const tool_error& error) {
      EXPECT_EQ(error.exit_status, prime_table::exit_bad_arguments);
      EXPECT_NE(error.message.find(c.target.string()), std::string::npos)
          << error.message;
    }
  }
  EXPECT_EQ(entries(), std::vector<std::string>{"numeriPrimi.txt"});
}

// A death test needs a process of its own to interrupt, which a WebAssembly
// program does not have (GoogleTest has no death tests there).
#if GTEST_HAS_DEATH_TEST
// Exit status of a process that went on after its interrupt.
constexpr int not_interrupted = 99;

// Starts a replacement, writes part of it, then interrupts the process as
// Ctrl-C would: SIGINT on POSIX systems; on Windows the Ctrl-C event of a
// console of the process's own, so that no other process receives it.
[[noreturn]] void interrupted_part_way(const fs::path& target) {
#if defined(_WIN32)
  FreeConsole();
  if (!AllocConsole()) std::_Exit(not_interrupted + 1);
#endif
  prime_table::remove_temporary_file_on_interrupt();
  replacement_file file(target.string());
  file.write("part of a table");
#if defined(_WIN32)
  GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  Sleep(10'000);  // the control handlers run in a thread of their own
#else
  std::raise(SIGINT);
#endif
  std::_Exit(not_interrupted);
}

#if defined(_WIN32)
// Ctrl-C ends a Windows process through the default control handler, with
// STATUS_CONTROL_C_EXIT (Wine: with 0).
bool ended_by_ctrl_c(int status) {
  return static_cast<unsigned>(status) == 0xC000013Au || status == 0;
}
#else
const auto ended_by_ctrl_c = testing::KilledBySignal(SIGINT);
#endif

TEST_F(replacement, an_interrupt_removes_the_temporary_file) {
#if defined(TESTS_UNDER_EMULATOR)
  // Under qemu-user a test program cannot start itself again (the system runs
  // no program of another machine): the death test forks instead.
  GTEST_FLAG_SET(death_test_style, "fast");
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
#endif
  EXPECT_EXIT(interrupted_part_way(target_), ended_by_ctrl_c, "");
  EXPECT_EQ(read_file(target_), older);
  EXPECT_EQ(entries(), std::vector<std::string>{"numeriPrimi.txt"});
}
#endif

}  // namespace
}  // namespace tool_test

// Out of memory, at every allocation of a run, after SQLite's malloc tests.
// The dialogue runs in a child process of this same program (started with
// --dialogue), whose allocator fails its k-th allocation: k = 1, 2, ... until
// a run makes no allocation fail. A child keeps nothing from an earlier run,
// so every run meets the same allocations, the first element block and the
// first division's digits included; and under the sanitizers, each child's
// exit checks it for leaks, after the release that ends a run of the page.
// Every run must end with exit status 0 and either the whole dialogue or a
// true part of it, then the message on a line of its own and the closing
// request.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "dialogue.h"
#include "failing_allocator.h"
#include "int64_reference.h"
#include "run_program.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace dialogue_texts;
using test_support::console_text;

// The child: the dialogue on the standard streams, with the table given, the
// k-th allocation failing (none for 0). Standard error tells how many
// allocations the dialogue made and whether the k-th failed.
int run_child(std::uint64_t k, const char* table) {
  failing_allocator::arm(k);
  run_dialogue(std::cin, std::cout, table);
  const std::uint64_t made = failing_allocator::count();
  const bool fired = failing_allocator::fired();
  failing_allocator::arm(0);
  // As the page ends each run: what the run kept is given back, so that the
  // leak check at the child's exit finds anything the release misses.
  release_dialogue_memory();
  std::fprintf(stderr, "%llu %d\n", static_cast<unsigned long long>(made), fired ? 1 : 0);
  return 0;
}

struct child_result {
  test_support::run_result run;
  std::uint64_t allocations = 0;
  bool fired = false;
};

child_result run_failing(std::uint64_t k, const fs::path& folder,
                         const std::string& input) {
  child_result c;
  c.run =
      test_support::run_program({.program = FAULT_TESTS_EXE,
                                 .args = {"--dialogue", std::to_string(k), "table.txt"},
                                 .folder = folder,
                                 .input = input});
  unsigned long long made = 0;
  int fired = 0;
  if (std::sscanf(c.run.err.c_str(), "%llu %d", &made, &fired) == 2) {
    c.allocations = made;
    c.fired = fired != 0;
  }
  return c;
}

std::string table_of(const std::vector<std::int64_t>& values) {
  std::string text = "Numeri primi\n";
  for (std::size_t i = 0; i < values.size(); ++i) {
    text += std::to_string(values[i]);
    text += i % 10 == 9 || i + 1 == values.size() ? '\n' : '\t';
  }
  return text;
}

struct fault_case {
  const char* name;
  std::string table;
  std::string n;        // the input line
  std::string factors;  // what the whole dialogue prints for it
};

void PrintTo(const fault_case& c, std::ostream* os) {
  *os << c.name;
}

// The small table, and one whose load for the largest prime below 4000000,
// squared, fills three element blocks (about 283000 values).
std::vector<fault_case> cases() {
  const std::vector<std::int64_t> primes = int64_reference::primes_below(4000100);
  std::int64_t p = 0;
  for (const std::int64_t v : primes) {
    if (v < 4000000) p = v;
  }
  return {
      {"small_table", small_table, "360", "2  2  2  3  3  5  "},
      {"small_table_prime", small_table, "10007", "10007"},
      {"table_of_several_blocks", table_of(primes), std::to_string(p * p),
       std::to_string(p) + "  " + std::to_string(p) + "  "},
  };
}

class out_of_memory : public testing::TestWithParam<fault_case> {};

TEST_P(out_of_memory, at_every_allocation_ends_the_dialogue_with_the_message) {
  const fault_case& c = GetParam();
  const scratch_folder dir("faults");
  std::ofstream(dir.path() / "table.txt", std::ios::binary) << c.table;
  const std::string input = c.n + "\n\n";
  const std::string whole = console_text(factors_text(c.n, c.factors));
  const std::string message = console_text(out_of_memory_ending);
  // The dialogue up to the closing request: every part of it is true.
  const std::string answer = whole.substr(0, whole.size() - closing.size());

  std::uint64_t k = 1;
  for (;; ++k) {
    const child_result c_k = run_failing(k, dir.path(), input);
    ASSERT_EQ(c_k.run.exit_status, 0) << "allocation " << k << ": " << c_k.run.err;
    if (!c_k.fired) {
      // No allocation failed: the run is complete, and must be whole.
      EXPECT_EQ(c_k.run.out, whole) << "allocation " << k;
      EXPECT_EQ(c_k.allocations, k - 1);
      break;
    }
    const std::string& out = c_k.run.out;
    ASSERT_GE(out.size(), message.size()) << "allocation " << k << ": " << out;
    const std::string before = out.substr(0, out.size() - message.size());
    EXPECT_EQ(out.substr(before.size()), message) << "allocation " << k << ": " << out;
    EXPECT_TRUE(answer.starts_with(before)) << "allocation " << k << ": " << out;
  }
  EXPECT_GT(k, 1U) << "the dialogue made no allocation";
  std::cout << c.name << ": " << k - 1 << " allocations, each made to fail\n";
}

INSTANTIATE_TEST_SUITE_P(dialogue, out_of_memory, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<fault_case>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--dialogue") == 0) {
    return run_child(std::stoull(argv[2]), argv[3]);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

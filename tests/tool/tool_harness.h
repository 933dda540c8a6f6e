// Runs make_prime_table as a child process in a scratch folder and reads back
// what it wrote; plus small independent prime helpers to check it against.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run_program.h"

namespace tool_test {

using u64 = std::uint64_t;

using test_support::run_result;

struct run_options {
  // POSIX only: RLIMIT_FSIZE for the tool, to make its writes fail part way.
  std::optional<std::uint64_t> file_size_limit;
};

// A fresh temporary folder. The tool runs with work() as its current folder;
// its captured output is kept outside work(), so work() holds only what the
// tool itself leaves behind.
class scratch {
 public:
  scratch();
  ~scratch();
  scratch(const scratch&) = delete;
  scratch& operator=(const scratch&) = delete;

  const std::filesystem::path& work() const { return work_; }
  run_result run(const std::vector<std::string>& args,
                 const run_options& options = {}) const;

 private:
  std::filesystem::path root_;
  std::filesystem::path work_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view content);

// Names of the entries in a folder, sorted.
std::vector<std::string> folder_entries(const std::filesystem::path& folder);

// Checks the whole table layout: a header line, then decimal values without
// leading zeros separated by single tabs, ten to a line (the last line 1 to
// 10), every line ended by a line feed, nothing else.
testing::AssertionResult has_table_layout(std::string_view text);

// The values after the header line; call after has_table_layout.
std::vector<u64> table_values(std::string_view text);

// The header line without its line feed.
std::string_view table_header(std::string_view text);

// Names each parameterized test after the `name` field of its row.
struct row_name {
  template <typename Row>
  std::string operator()(const testing::TestParamInfo<Row>& row_info) const {
    return row_info.param.name;
  }
};

bool is_prime_by_trial_division(u64 n);

// Primes up to and including limit, by a plain sieve.
std::vector<u64> primes_up_to(u64 limit);

}  // namespace tool_test

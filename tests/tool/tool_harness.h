// Runs make_prime_table as a child process in a scratch folder and reads back
// what it wrote, to be checked against the tests' reference sieve.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run_program.h"
#include "scratch_folder.h"

namespace tool_test {

using u64 = std::uint64_t;

using test_support::run_result;

struct run_options {
  // POSIX only: RLIMIT_FSIZE for the tool, to make its writes fail part way.
  std::optional<std::uint64_t> file_size_limit;
};

// A fresh temporary folder that the tool runs in; it holds only what the tool
// itself leaves behind.
class scratch : public scratch_folder {
 public:
  scratch() : scratch_folder("make_prime_table_test") {}

  run_result run(const std::vector<std::string>& args,
                 const run_options& options = {}) const;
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

// Primes up to and including limit, from the reference sieve.
std::vector<u64> primes_up_to(u64 limit);

}  // namespace tool_test

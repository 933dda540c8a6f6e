#include "tool_harness.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tool_test {

namespace fs = std::filesystem;

scratch::scratch() {
  static std::atomic<int> count{0};
  root_ = fs::temp_directory_path() /
          ("make_prime_table_test_" + std::to_string(test_support::process_id()) + "_" +
           std::to_string(count++));
  fs::remove_all(root_);
  work_ = root_ / "work";
  fs::create_directories(work_);
}

scratch::~scratch() {
  std::error_code ignored;
  fs::permissions(work_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(root_, ignored);
}

run_result scratch::run(const std::vector<std::string>& args,
                        const run_options& options) const {
  return test_support::run_program({.program = MAKE_PRIME_TABLE_PATH,
                                    .args = args,
                                    .folder = work_,
                                    .file_size_limit = options.file_size_limit});
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string_view table_header(std::string_view text) {
  return text.substr(0, text.find('\n'));
}

testing::AssertionResult has_table_layout(std::string_view text) {
  const std::size_t header_end = text.find('\n');
  if (header_end == std::string_view::npos || header_end == 0) {
    return testing::AssertionFailure() << "no header line";
  }
  if (text.back() != '\n')
    return testing::AssertionFailure() << "no line feed at the end";

  std::size_t line_number = 1;
  std::size_t start = header_end + 1;
  if (start == text.size()) return testing::AssertionFailure() << "no values";
  while (start < text.size()) {
    ++line_number;
    const std::size_t end = text.find('\n', start);
    const std::string_view line = text.substr(start, end - start);
    const bool is_last = end + 1 == text.size();
    std::size_t values = 0;
    std::size_t field_start = 0;
    while (true) {
      const std::size_t tab = line.find('\t', field_start);
      const std::string_view field = line.substr(field_start, tab - field_start);
      const bool digits_only = !field.empty() && field.find_first_not_of("0123456789") ==
                                                     std::string_view::npos;
      if (!digits_only || field[0] == '0') {
        return testing::AssertionFailure()
               << "line " << line_number << ": bad value '" << field << "'";
      }
      ++values;
      if (tab == std::string_view::npos) break;
      field_start = tab + 1;
    }
    if (values > 10 || (!is_last && values != 10)) {
      return testing::AssertionFailure()
             << "line " << line_number << " holds " << values << " values";
    }
    start = end + 1;
  }
  return testing::AssertionSuccess();
}

std::vector<u64> table_values(std::string_view text) {
  std::vector<u64> values;
  u64 value = 0;
  bool in_value = false;
  for (const char c : text.substr(text.find('\n') + 1)) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + static_cast<u64>(c - '0');
      in_value = true;
    } else if (in_value) {
      values.push_back(value);
      value = 0;
      in_value = false;
    }
  }
  return values;
}

bool is_prime_by_trial_division(u64 n) {
  if (n < 2) return false;
  for (u64 d = 2; d * d <= n; ++d) {
    if (n % d == 0) return false;
  }
  return true;
}

std::vector<u64> primes_up_to(u64 limit) {
  std::vector<bool> composite(limit + 1);
  std::vector<u64> primes;
  for (u64 n = 2; n <= limit; ++n) {
    if (composite[n]) continue;
    primes.push_back(n);
    for (u64 m = n * n; m <= limit; m += n) composite[m] = true;
  }
  return primes;
}

}  // namespace tool_test

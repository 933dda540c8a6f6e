/*
 * Runs make_prime_table in a scratch folder and examines what it leaves there. A test typically
 * calls run, lists the folder, reads the table and hands its text to the layout check and the
 * value reader, then compares the values with primes from the independent reference. Layout and
 * values are judged separately because the value reader accepts any separators. File errors are
 * thrown as exceptions, while a bad layout comes back as an assertion result that says which line
 * is wrong.
 */
#include "tool_harness.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "int64_reference.h"

namespace tool_test {

namespace fs = std::filesystem;

run_result scratch::run(const std::vector<std::string>& args,
                        const run_options& options) const {
  // The scratch folder is the run's folder, so relative output names and the default table end up
  // where the tests look for them.
  return test_support::run_program({.program = MAKE_PRIME_TABLE_PATH,
                                    .args = args,
                                    .folder = path(),
                                    .file_size_limit = options.file_size_limit});
}

std::string read_file(const fs::path& path) {
  // Binary mode keeps Windows from turning CR LF into LF, which would hide a wrong line ending
  // from the byte comparisons.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // A failed open or write leaves the stream in a failed state, so this one check covers them too.
  // The flush matters because an error while the destructor closes the file would go unnoticed.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order; sorting lets tests compare against a plain list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string_view table_header(std::string_view text) {
  // The result is a view into the caller's text and must not outlive it. Without a line feed the
  // whole text is returned.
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
    // The loop runs at least once, so an empty line yields one empty field and is refused, as is
    // the empty field after a trailing tab.
    while (true) {
      const std::size_t tab = line.find('\t', field_start);
      // On the last field tab is npos, and substr cuts the oversized length down to the end of the
      // line.
      const std::string_view field = line.substr(field_start, tab - field_start);
      const bool digits_only = !field.empty() && field.find_first_not_of("0123456789") ==
                                                     std::string_view::npos;
      // Digits are checked first, so field[0] exists here. A leading zero is refused, and with it
      // the value 0.
      if (!digits_only || field[0] == '0') {
        return testing::AssertionFailure()
               << "line " << line_number << ": bad value '" << field << "'";
      }
      ++values;
      if (tab == std::string_view::npos) break;
      field_start = tab + 1;
    }
    // Only the last line may hold fewer than ten values.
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
  // A value is stored when the first byte after its digits is met, so the last one needs the
  // closing line feed. Tracking in_value keeps neighbouring separators from adding zeros.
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

std::vector<u64> primes_up_to(u64 limit) {
  std::vector<u64> primes;
  // Adding 1 makes the limit inclusive: 11 asks for the primes below 12.
  for (const std::int64_t p : int64_reference::primes_below(static_cast<std::int64_t>(limit) + 1))
    primes.push_back(static_cast<u64>(p));
  return primes;
}

}  // namespace tool_test

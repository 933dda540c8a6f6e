/*
 * Turns the command line into an options value in one pass from left to right, starting from the
 * defaults. A lambda matches each option that takes a value and fetches that value, in either
 * spelling, and the number then goes through its own check. The first problem throws through fail,
 * so a caller gets either a complete result or none.
 */
#include "arguments.h"

#include <algorithm>
#include <string_view>

#include "tool_error.h"

namespace prime_table {

const char* help_text() {
  return "Usage: make_prime_table [--max-n N] [--output PATH]\n"
         "\n"
         "Writes the prime table that prime_factors reads: a header line, then the\n"
         "primes from 2 in ascending order, ten to a line, separated by tabs.\n"
         "\n"
         "  --max-n N      the largest number the table must serve, from 1 to\n"
         "                 1000000000000000 (the default). The table holds every prime\n"
         "                 up to and including the first prime >= isqrt(N) + 1.\n"
         "  --output PATH  the file to write (default: numeriPrimi.txt in the current\n"
         "                 folder). It is written beside PATH under a temporary name "
         "and\n"
         "                 renamed into place when complete.\n"
         "  --help         show this help and exit.\n"
         "  --version      show the version and exit.\n"
         "\n"
         "Exit status: 0 done, 1 input/output failure, 2 bad arguments.\n";
}

std::string version_line() {
  return std::string("make_prime_table ") + PRIME_FACTORS_VERSION + "\n";
}

namespace {

std::uint64_t parse_max_n(std::string_view text) {
  if (text.empty())
    fail(exit_bad_arguments, "--max-n needs a number, got an empty value");
  const bool all_digits =
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!all_digits) {
    fail(exit_bad_arguments,
         "--max-n needs a whole number written in decimal digits, got " + quoted(text));
  }
  // Leading zeros are harmless: "007" gives 7. The limit is tested after each digit, so value is
  // at most 10^15 before a step and at most 10^16 + 9 after it, well within 64 bits however long
  // the text is.
  std::uint64_t value = 0;
  for (char c : text) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Stop before the next step could overflow.
    if (value > largest_supported_n) {
      fail(exit_bad_arguments,
           "--max-n " + quoted(text) + " is too large: the limit is 1000000000000000");
    }
  }
  // Tested after the loop so that "000" is refused as well as "0".
  if (value == 0)
    fail(exit_bad_arguments, "--max-n must be at least 1, got " + quoted(text));
  return value;
}

}  // namespace

options parse_arguments(int argc, const char* const* argv) {
  options result;
  bool seen_max_n = false;
  bool seen_output = false;

  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      result.help = true;
      // Later arguments are not looked at, but a mistake before this one has already thrown.
      return result;
    }
    if (arg == "--version") {
      result.version = true;
      return result;
    }

    // Both "--name value" and "--name=value".
    auto option_value = [&](std::string_view name, bool& seen, std::string_view& found) {
      // A longer word such as "--max-number" must not match "--max-n", so the name has to end the
      // argument or be followed by '='.
      if (arg != name && !(arg.starts_with(name) && arg.size() > name.size() &&
                           arg[name.size()] == '=')) {
        return false;
      }
      if (seen) fail(exit_bad_arguments, std::string(name) + " is given more than once");
      seen = true;
      if (arg.size() > name.size()) {
        // Skips the '=' too; "--output=" yields an empty value, which the caller refuses.
        found = arg.substr(name.size() + 1);
      } else if (i + 1 < argc) {
        // Advances the outer loop's i so the value is not parsed again as an option. It is taken
        // even if it starts with '-': "--output --help" names a file.
        found = argv[++i];
      } else {
        fail(exit_bad_arguments, std::string(name) + " needs a value");
      }
      return true;
    };

    std::string_view value;
    if (option_value("--max-n", seen_max_n, value)) {
      result.max_n = parse_max_n(value);
    } else if (option_value("--output", seen_output, value)) {
      if (value.empty())
        fail(exit_bad_arguments, "--output needs a path, got an empty value");
      result.output = value;
    } else if (arg.starts_with("-")) {
      fail(exit_bad_arguments, "unknown option " + quoted(arg) + " (try --help)");
    } else {
      fail(exit_bad_arguments, "unexpected argument " + quoted(arg) + " (try --help)");
    }
  }
  return result;
}

}  // namespace prime_table

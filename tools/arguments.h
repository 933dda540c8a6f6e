#pragma once

// The command line of make_prime_table:
//
//   make_prime_table [--max-n N] [--output PATH] [--help] [--version]
//
// Both "--name value" and "--name=value" are accepted, each option at most
// once. Anything else is refused with exit_bad_arguments before a file is
// touched.

#include <cstdint>
#include <string>

namespace prime_table {

inline constexpr std::uint64_t largest_supported_n = 1'000'000'000'000'000;

struct options {
  std::uint64_t max_n = largest_supported_n;
  std::string output = "numeriPrimi.txt";
  bool help = false;     // --help or -h: print the help text, nothing else
  bool version = false;  // --version: print the version, nothing else
};

// Parses argv[1..argc). Throws tool_error (exit_bad_arguments) naming the
// first problem; --help and --version end the parsing where they stand.
options parse_arguments(int argc, const char* const* argv);

// The text --help prints, and the line --version prints.
const char* help_text();
std::string version_line();

}  // namespace prime_table

#pragma once

// How make_prime_table fails: every error is thrown as a tool_error, caught in
// main, reported as one line on standard error and turned into the exit
// status.

#include <string>
#include <string_view>

namespace prime_table {

// Exit statuses: 0 done, and these two.
inline constexpr int exit_io_failure = 1;
inline constexpr int exit_bad_arguments = 2;

struct tool_error {
  int exit_status;
  std::string message;  // one line, without the program's name
};

[[noreturn]] void fail(int exit_status, std::string message);

// A user-supplied string quoted for a message, control characters replaced by
// '?' so that the message stays on one line.
std::string quoted(std::string_view text);

}  // namespace prime_table

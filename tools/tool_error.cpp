/*
 * Throws the tool's errors and makes user text fit for their messages.
 */
#include "tool_error.h"

#include <utility>

namespace prime_table {

void fail(int exit_status, std::string message) {
  throw tool_error{exit_status, std::move(message)};
}

std::string quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up would compare below 0x20 and UTF-8 text would turn
    // into '?'.
    const auto byte = static_cast<unsigned char>(c);
    out += (byte < 0x20 || byte == 0x7f) ? '?' : c;
  }
  out += '\'';
  return out;
}

}  // namespace prime_table

#include "big_num.h"

#include <charconv>
#include <istream>
#include <ostream>

big_num::big_num(std::string_view text) noexcept {
  for (const char c : text.substr(0, 30)) append_digit(*this, digit_value(c));
}

std::istream& operator>>(std::istream& is, big_num& v) {
  v = 0;
  // One character at a time, white space included; the sentry flushes the
  // tied output stream first, so a prompt is on screen before we wait.
  const std::istream::sentry ok(is, /*noskipws=*/true);
  if (!ok) return is;
  std::streambuf& buf = *is.rdbuf();
  for (;;) {
    const auto c = buf.sbumpc();
    if (c == std::char_traits<char>::eof()) {
      is.setstate(std::ios::eofbit | std::ios::failbit);
      break;
    }
    if (c < '0' || c > '9') break;  // consumed, and ends the number
    append_digit(v, c - '0');
  }
  return is;
}

std::ostream& operator<<(std::ostream& os, const big_num& v) {
  // The true value fits in 64 bits for every pair of limbs; for normal,
  // negated and integer-made values this is exactly hi followed by lo padded
  // to eight digits.
  const std::int64_t value = std::int64_t{v.hi} * big_base + v.lo;
  char text[24];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return os << std::string_view(text, static_cast<std::size_t>(end - text));
}

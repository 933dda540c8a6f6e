#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Eight bytes of text at once (SWAR: one 64-bit word, a byte per lane): how
// many of them, from the first, are decimal digits, and the value of those
// digits. The table loader reads most values, which have seven or eight
// digits, this way instead of a byte and a branch at a time.
//
// The word holds the first byte of the text in its lowest lane on every
// machine: a big-endian machine's load swaps the bytes (on s390x one
// load-reversed instruction), a little-endian one's takes them as they are.
namespace digit_run {

static_assert(std::endian::native == std::endian::little ||
                  std::endian::native == std::endian::big,
              "a machine of mixed byte order");

// The bytes of v in the opposite order, in plain shifts and masks: GCC and
// clang turn this into their single byte-swap instruction.
constexpr std::uint64_t byte_swapped(std::uint64_t v) noexcept {
  v = (v & 0x00ff00ff00ff00ff) << 8 | (v >> 8 & 0x00ff00ff00ff00ff);
  v = (v & 0x0000ffff0000ffff) << 16 | (v >> 16 & 0x0000ffff0000ffff);
  return v << 32 | v >> 32;
}

// A word as a machine of byte order `order` reads it from memory, turned so
// that its first byte is the lowest. Each order's form is a template of its
// own so that the tests run both on any machine.
template <std::endian order>
constexpr std::uint64_t first_byte_lowest(std::uint64_t raw) noexcept {
  if constexpr (order == std::endian::big) {
    return byte_swapped(raw);
  } else {
    return raw;
  }
}

// The eight bytes at p as one word, the first byte lowest. p needs eight
// readable bytes; no alignment is needed.
inline std::uint64_t load_word(const char* p) noexcept {
  std::uint64_t raw;
  std::memcpy(&raw, p, sizeof raw);
  return first_byte_lowest<std::endian::native>(raw);
}

// How many bytes of w, from its lowest, are '0'..'9' before the first other
// byte: 0 to 8.
constexpr unsigned leading_digits(std::uint64_t w) noexcept {
  constexpr std::uint64_t ones = 0x0101010101010101;
  // '0'..'9' become 0..9, and only they: any other byte becomes 10..255.
  const std::uint64_t d = w ^ (ones * '0');
  // A lane's top bit is set where its byte is >= 10: adding 118 to its low
  // seven bits (at most 127 + 118 < 256, so nothing carries into the next
  // lane) reaches 128 exactly from 10 up, and a byte >= 128 has it already.
  const std::uint64_t not_digit =
      (((d & (ones * 0x7f)) + ones * 118) | d) & (ones * 0x80);
  return static_cast<unsigned>(std::countr_zero(not_digit)) / 8;  // 64 / 8 when none
}

// The value of the lowest k bytes of w (1 <= k <= 8), each '0'..'9', the
// lowest byte the most significant digit: below 10^8.
constexpr std::uint32_t digits_value(std::uint64_t w, unsigned k) noexcept {
  constexpr std::uint64_t ones = 0x0101010101010101;
  // Moving the k digits to the top lanes puts k - 8 leading zeros before them.
  std::uint64_t v = (w - ones * '0') << (64 - 8 * k);
  // Pairs of lanes, then pairs of pairs, then the two halves, each step a
  // multiply that adds the higher-order part times its power of ten.
  v = v * 10 + (v >> 8);  // each 16-bit lane: a two-digit number in its low byte
  v = ((v & 0x000000ff000000ff) * (100 + (std::uint64_t{1000000} << 32)) +
       ((v >> 16) & 0x000000ff000000ff) * (1 + (std::uint64_t{10000} << 32))) >>
      32;
  return static_cast<std::uint32_t>(v);
}

}  // namespace digit_run

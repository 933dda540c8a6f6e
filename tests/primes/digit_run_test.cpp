// Eight bytes at a time: the digit count and value against a byte-by-byte
// reading of the same bytes, in the word each byte order reads.
#include "digit_run.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <random>

namespace {

struct reading {
  unsigned digits = 0;
  std::uint32_t value = 0;
};

reading read_bytes(const std::array<char, 8>& bytes) {
  reading r;
  for (const char c : bytes) {
    if (c < '0' || c > '9') break;
    ++r.digits;
    r.value = r.value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return r;
}

// The eight bytes as one word read from memory on a machine of byte order
// `order`: the first byte lowest on a little-endian one, highest on a
// big-endian one.
template <std::endian order>
std::uint64_t as_read_from_memory(const std::array<char, 8>& bytes) {
  std::uint64_t w = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::size_t lane = order == std::endian::little ? i : 7 - i;
    w |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * lane);
  }
  return w;
}

// The word reader on this machine, and on either byte order's memory word
// (so that a little-endian machine tests the big-endian form too), against
// the byte-by-byte reading.
void expect_same(const std::array<char, 8>& bytes) {
  const reading want = read_bytes(bytes);
  const std::uint64_t loaded = digit_run::load_word(bytes.data());
  ASSERT_EQ(loaded, as_read_from_memory<std::endian::little>(bytes))
      << "the first byte is not the lowest";
  const struct {
    const char* order;
    std::uint64_t word;
  } turned[] = {
      {"little-endian", digit_run::first_byte_lowest<std::endian::little>(
                            as_read_from_memory<std::endian::little>(bytes))},
      {"big-endian", digit_run::first_byte_lowest<std::endian::big>(
                         as_read_from_memory<std::endian::big>(bytes))},
  };
  for (const auto& [order, w] : turned) {
    SCOPED_TRACE(order);
    ASSERT_EQ(digit_run::leading_digits(w), want.digits);
    if (want.digits != 0) {
      ASSERT_EQ(digit_run::digits_value(w, want.digits), want.value);
    }
  }
}

// Every byte value in every position after a run of digits: the run ends
// exactly at the first byte outside '0'..'9', bytes with the top bit set and
// the neighbours of '0' and '9' included.
TEST(digit_run, every_byte_in_every_position) {
  for (unsigned position = 0; position < 8; ++position) {
    for (int b = 0; b < 256; ++b) {
      std::array<char, 8> bytes{'9', '8', '7', '6', '5', '4', '3', '2'};
      bytes[position] = static_cast<char>(b);
      SCOPED_TRACE(testing::Message() << "byte " << b << " at " << position);
      expect_same(bytes);
    }
  }
}

// Random runs of every length with a random byte after them (fixed seed).
TEST(digit_run, random_runs) {
  const std::uint32_t seed = 20260615;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> digit('0', '9');
  std::uniform_int_distribution<int> any(0, 255);
  for (int i = 0; i < 100000; ++i) {
    std::array<char, 8> bytes{};
    for (char& c : bytes) c = static_cast<char>(digit(gen));
    const auto end = static_cast<std::size_t>(gen() % 9);
    if (end < 8) bytes[end] = static_cast<char>(any(gen));
    expect_same(bytes);
    if (HasFatalFailure()) return;
  }
}

}  // namespace

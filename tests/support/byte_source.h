#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The fuzz input, handed out a few bytes at a time. Past its end every read
// gives zeros, so even an empty input makes a complete set of operands.
class byte_source {
 public:
  byte_source(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : std::uint8_t{0}; }

  std::uint64_t bits64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | byte();
    return v;
  }

  std::int32_t int32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | byte();
    return static_cast<std::int32_t>(v);
  }

  // A whole number in [0, max]. Plain random values seldom land where limb
  // arithmetic turns (a multiple of 10^8, a power of ten, eight nines in the
  // low limb, the ends of the range), so those come up on purpose.
  std::int64_t upto(std::int64_t max) {
    constexpr std::int64_t base = 100000000;
    const auto span = static_cast<std::uint64_t>(max) + 1;
    const std::uint8_t mode = byte();
    const auto delta = static_cast<std::int8_t>(byte());
    std::int64_t v = 0;
    switch (mode % 8) {
      case 0:
      case 1:
        return static_cast<std::int64_t>(bits64() % span);
      case 2:  // small
        return std::min<std::int64_t>(byte(), max);
      case 3:  // the top of the range
        return max - std::min<std::int64_t>(byte(), max);
      case 4:  // around a multiple of 10^8, where the low limb wraps
        v = static_cast<std::int64_t>(bits64() %
                                      (static_cast<std::uint64_t>(max / base) + 1)) *
                base +
            delta;
        break;
      case 5: {  // around a power of ten
        v = 1;
        for (int p = byte() % 18; p > 0; --p) v *= 10;
        v += delta;
        break;
      }
      case 6:  // the low limb only
        return static_cast<std::int64_t>(bits64() % std::min<std::uint64_t>(span, base));
      default:  // eight nines in the low limb, or just below
        v = static_cast<std::int64_t>(bits64() %
                                      (static_cast<std::uint64_t>(max / base) + 1)) *
                base +
            base - 1 - (delta & 0x7f);
        break;
    }
    return std::clamp<std::int64_t>(v, 0, max);
  }

  // Every byte not handed out yet.
  std::string_view rest() {
    const std::string_view r(reinterpret_cast<const char*>(data_) + pos_, size_ - pos_);
    pos_ = size_;
    return r;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

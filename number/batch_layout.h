#pragma once

#include <cstdint>

// The data a batched long division works on: plain aggregates of big_num
// limbs, shared by the kernels (each compiled for its own instruction set)
// and the code that calls them.

// The most lanes any kernel divides side by side: one bit each in a 64-bit
// mask.
inline constexpr int batch_lanes_max = 64;
// The most quotient digits per lane: a dividend in range has at most 18
// digits, and a divisor at least one.
inline constexpr int batch_steps_max = 18;

// A dividend n, peeled once for every batch whose divisors have the same
// number of digits D: the partial dividend the long division starts from,
// and the digits it then brings down one at a time.
struct batch_dividend {
  // The top D digits of n, below 10^8: the first partial dividend.
  std::int32_t head;
  // Quotient digits per lane: the digits of n, less D, plus one.
  std::int32_t steps;
  // digit[s] is brought down before quotient digit s + 1.
  std::int32_t digit[batch_steps_max];
};

// What a batch leaves behind: every lane's remainder. Each is below its
// divisor, so below 10^8: its high limb is 0 and only the low limb is kept.
struct alignas(64) batch_division {
  std::int32_t remainder[batch_lanes_max];
};

// The kernels' entry points, one per instruction set, each with the lanes it
// divides side by side (batch_division.h says what they do); only those the
// build compiles exist. remainder_lanes is one quotient digit of the division,
// lane by lane, for tests. Every kernel declares the same two functions, of
// these types.
using batch_divide_entry = std::uint64_t(const batch_dividend& n, const std::int32_t* divisor,
                                         batch_division& out) noexcept;
using batch_remainder_entry = void(const std::int32_t* x, const std::int32_t* divisor,
                                   std::int32_t* out) noexcept;

namespace batch_plain {
inline constexpr int lanes = 32;
batch_divide_entry divide_lanes;
batch_remainder_entry remainder_lanes;
}  // namespace batch_plain
namespace batch_avx2 {
inline constexpr int lanes = 64;
batch_divide_entry divide_lanes;
batch_remainder_entry remainder_lanes;
}  // namespace batch_avx2
namespace batch_avx512 {
inline constexpr int lanes = 64;
batch_divide_entry divide_lanes;
batch_remainder_entry remainder_lanes;
}  // namespace batch_avx512
namespace batch_simd128 {
inline constexpr int lanes = 32;
batch_divide_entry divide_lanes;
batch_remainder_entry remainder_lanes;
}  // namespace batch_simd128

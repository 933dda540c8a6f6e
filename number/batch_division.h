#pragma once

#include <cstdint>
#include <span>

#include "batch_layout.h"
#include "big_num.h"

// Batched long division: one dividend against several divisors side by side,
// one divisor per lane. Each lane runs the same digit-by-digit division as
// `divide`: the dividend's digits are peeled once for the whole batch with
// big_num's own digit operations and brought down one per step, and each
// step finds one decimal quotient digit and a remainder below the divisor.
// A batch gives each lane's remainder, and which lanes it is 0 in; the
// quotient of a divisor that divides comes from `divide` (the factor printer
// needs one per factor it writes). Trial division tries many divisors on one
// dividend, and these divisions are independent of one another: side by side
// they keep the processor busy where one division at a time waits on each
// quotient digit before the next.
//
// How a step finds its digit. The partial dividend x (below 10 * d < 10^9)
// and the multiples of a divisor d < 10^8 that it is compared with are below
// 2^31, so each is one 32-bit lane value. A step subtracts d * 5, d * 2, d and
// d again from x, each only where it fits, with no early exit: the
// bisection's decision tree (bisection.h) walked to a fixed depth of four,
// each probe asked as one comparison (batch_kernel.h). What is left is the
// remainder; no table of multiples is chosen from, and every lane runs the
// same instructions. Each subtraction is a subtraction and a minimum that
// keeps it only where it did not wrap. The other way, comparing x with the
// nine multiples d * 1 .. d * 9 at once, has no chain of four dependent
// steps, but makes nine subtractions where this makes four; with several
// packs of lanes side by side the other packs' chains keep the processor busy
// while one waits, so the work per digit is what counts
// (docs/performance.md compares the two).
//
// A batch takes divisors of D digits (1 <= D <= 8), all in [10^(D-1), 10^D),
// and a normal dividend with at least D digits. Every other division goes
// through `divide`.

// --- Kernels -----------------------------------------------------------------

// A kernel's lane count, 1 .. batch_lanes_max: the divisor array a batch
// fills and the mask of the lanes that divide have room for that many. A
// count is made from a constant, of<n>(), and one outside the range does not
// compile, so no kernel can hold one.
class batch_lane_count {
 public:
  constexpr batch_lane_count() noexcept = default;
  template <int count>
    requires(count >= 1 && count <= batch_lanes_max)
  static constexpr batch_lane_count of() noexcept {
    return batch_lane_count(count);
  }
  constexpr operator int() const noexcept { return count_; }

 private:
  constexpr explicit batch_lane_count(int count) noexcept : count_(count) {}
  int count_ = 1;
};

// One implementation of the batched division for one instruction set.
struct batch_kernel {
  const char* name;        // "avx512", "avx2", "simd128" or "plain"
  batch_lane_count lanes;  // divisors per batch
  // Divides n by divisor[0] .. divisor[lanes - 1] (each given by its low
  // limb; their high limbs are 0) and fills out with the remainders. Returns
  // the lanes whose remainder is 0, lane j as bit j. Requires every divisor to
  // have the digit count n was peeled for.
  std::uint64_t (*divide)(const batch_dividend& n, const std::int32_t* divisor,
                          batch_division& out);
  // One quotient digit of that division in each lane: out[j] = x[j] - d * k
  // for the largest digit k with d * k <= x[j], d = divisor[j]. Requires
  // 1 <= d < 10^8 and 0 <= x[j] < 10 * d.
  void (*remainder)(const std::int32_t* x, const std::int32_t* divisor,
                    std::int32_t* out);
  // Whether this processor, and the system, which must save its registers,
  // can run it.
  bool (*runs_here)();
};

// Every kernel this build has, widest first, whether this processor runs it
// or not; the plain one, portable C++, is always there and always last.
std::span<const batch_kernel> built_batch_kernels();
// Those of them this processor runs, in the same order.
std::span<const batch_kernel> batch_kernels();
// The widest of them, chosen once.
const batch_kernel& best_batch_kernel();

// --- Dividend and divisors ---------------------------------------------------

// n peeled for divisors of divisor_digits digits. Requires n normal and
// 1 <= divisor_digits <= min(8, digit_count(n)).
batch_dividend peel_dividend(const big_num& n, int divisor_digits);

// The range [lower, upper) of the divisors a batch for a dividend of
// dividend_digits digits can take together with `first`: the values of
// first's digit count, from 2 on. Empty (lower == upper) when first cannot
// start a batch: not normal, below 2, 10^8 or above, or more digits than the
// dividend.
struct batch_range {
  std::int32_t lower = 0;
  std::int32_t upper = 0;
  int digits = 0;
};
batch_range batch_range_of(const big_num& first, int dividend_digits);

#pragma once

#include <cstdint>
#include <span>

#include "batch_layout.h"
#include "big_num.h"

// Batched long division: one dividend against several divisors side by side,
// one divisor per lane. Each lane runs the same digit-by-digit division as
// `divide`, in big_num limbs: the dividend's digits are peeled once for the
// whole batch, every quotient digit is found by the bisection over that
// lane's multiples of its divisor (bisection.h), and the remainders and
// quotients are divide's. Trial division tries many divisors on one
// dividend, and these divisions are independent of one another: side by side
// they keep the processor busy where one division at a time waits on each
// quotient digit before the next.
//
// A batch takes divisors of D digits (1 <= D <= 8), all in [10^(D-1), 10^D),
// and a normal dividend with at least D digits. Every other division goes
// through `divide`.

// --- Kernels -----------------------------------------------------------------

// One implementation of the batched division for one instruction set.
struct batch_kernel {
  const char* name;  // "avx512", "avx2" or "plain"
  int lanes;         // divisors per batch
  // Divides n by divisor[0] .. divisor[lanes - 1] (each given by its low
  // limb; their high limbs are 0) and fills out. Returns the lanes whose
  // remainder is 0, lane j as bit j. Requires every divisor to have the digit
  // count n was peeled for.
  std::uint32_t (*divide)(const batch_dividend& n, const std::int32_t* divisor,
                          batch_division& out);
};

// The kernels this processor can run, widest first; the plain one, portable
// C++, is always there and always last.
std::span<const batch_kernel> batch_kernels();
// The widest of them, chosen once.
const batch_kernel& best_batch_kernel();

// --- Dividend and quotient ---------------------------------------------------

// n peeled for divisors of divisor_digits digits. Requires n normal and
// 1 <= divisor_digits <= min(8, digit_count(n)).
batch_dividend peel_dividend(const big_num& n, int divisor_digits);

// The quotient of one lane, made from its digits.
big_num batch_quotient(const batch_division& division, int lane);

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

// The batched division in portable C++: two arrays of eight lanes, 16 in all, the
// kernel every processor and compiler can run (measured on x86-64 without vector
// flags: 16 million divisions a second with one array of eight or of sixteen, 29 with
// two of eight). On AArch64, which always has Advanced SIMD, GCC 12 (-O2 or -O3) makes
// vector code of it as it is: each array of eight is two 128-bit registers of
// four lanes, and every operator one instruction (cmge, bsl, mla, umull for
// the division by 10^8), so it needs no kernel of its own there. Its 16 lanes
// are four independent chains, and the quotient digits' keys (44 registers)
// outgrow the 32 vector registers: the rest are reloaded from the stack by
// the load units, beside the vector ones, not in their way.
#include "batch_kernel.h"

std::uint32_t batch_plain::divide_lanes(const batch_dividend& n,
                                        const std::int32_t* divisor,
                                        batch_division& out) noexcept {
  return ::divide_lanes<twin<lane_array<8>>>(n, divisor, out);
}

// The batched division for AVX-512: two packs of sixteen lanes, 32 in all (measured:
// 64 million divisions a second with one pack, 114 with two; one pack of 32 lanes
// measured ten times slower, as the compiler split it badly). Compiled with -mavx512f
// and run only where the processor has it.
#include "batch_kernel.h"

std::uint32_t batch_avx512::divide_lanes(const batch_dividend& n,
                                         const std::int32_t* divisor,
                                         batch_division& out) noexcept {
  return ::divide_lanes<twin<gnu_pack<16>>>(n, divisor, out);
}

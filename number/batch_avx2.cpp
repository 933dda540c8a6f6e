// The batched division for AVX2: four packs of eight lanes, 32 in all, so that four
// independent chains of quotient digits fill the processor (measured: 45 million
// divisions a second with one pack, 61 with two, 69 with four). Compiled with -mavx2
// and run only where the processor has it.
#include "batch_kernel.h"

std::uint32_t batch_avx2::divide_lanes(const batch_dividend& n,
                                       const std::int32_t* divisor,
                                       batch_division& out) noexcept {
  return ::divide_lanes<twin<twin<gnu_pack<8>>>>(n, divisor, out);
}

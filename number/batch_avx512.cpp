// The batched division for AVX-512, sixteen lanes; compiled with -mavx512f and run only
// where the processor has it.
#include "batch_kernel.h"

std::uint32_t batch_avx512::divide_lanes(const batch_dividend& n,
                                         const std::int32_t* divisor,
                                         batch_division& out) noexcept {
  return ::divide_lanes<twin<gnu_pack<16>>>(n, divisor, out);
}

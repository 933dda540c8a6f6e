// The batched division for AVX-512: four packs of sixteen lanes side by side.
// Compiled with -mavx512f and run only where the processor has it.
#include "batch_kernel.h"

std::uint64_t batch_avx512::divide_lanes(const batch_dividend& n,
                                         const std::int32_t* divisor,
                                         batch_division& out) noexcept {
  using pack = twin<twin<gnu_pack<16>>>;
  static_assert(sizeof(pack) / 4 == lanes);
  return ::divide_lanes<pack>(n, divisor, out);
}

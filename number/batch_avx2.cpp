// The batched division for AVX2: eight packs of eight lanes side by side.
// Compiled with -mavx2 and run only where the processor has it.
#include "batch_kernel.h"

std::uint64_t batch_avx2::divide_lanes(const batch_dividend& n,
                                       const std::int32_t* divisor,
                                       batch_division& out) noexcept {
  using pack = twin<twin<twin<gnu_pack<8>>>>;
  static_assert(sizeof(pack) / 4 == lanes);
  return ::divide_lanes<pack>(n, divisor, out);
}

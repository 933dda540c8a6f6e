// The batched division for AVX-512: four packs of sixteen lanes side by side.
// Compiled with -mavx512f and run only where the processor has it.
#include "batch_kernel.h"

namespace {
using pack = twin<twin<gnu_pack<16>>>;
static_assert(sizeof(pack) / 4 == batch_avx512::lanes);
}  // namespace

std::uint64_t batch_avx512::divide_lanes(const batch_dividend& n,
                                         const std::int32_t* divisor,
                                         batch_division& out) noexcept {
  return ::divide_lanes<pack>(n, divisor, out);
}

void batch_avx512::remainder_lanes(const std::int32_t* x, const std::int32_t* divisor,
                                   std::int32_t* out) noexcept {
  ::remainder_lanes<pack>(x, divisor, out);
}

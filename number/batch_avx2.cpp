// The batched division for AVX2: eight packs of eight lanes side by side.
// Compiled with -mavx2 and run only where the processor has it.
#include "batch_kernel.h"

namespace {
using pack = twin<twin<twin<gnu_pack<8>>>>;
static_assert(sizeof(pack) / 4 == batch_avx2::lanes);
}  // namespace

std::uint64_t batch_avx2::divide_lanes(const batch_dividend& n,
                                       const std::int32_t* divisor,
                                       batch_division& out) noexcept {
  return ::divide_lanes<pack>(n, divisor, out);
}

void batch_avx2::remainder_lanes(const std::int32_t* x, const std::int32_t* divisor,
                                 std::int32_t* out) noexcept {
  ::remainder_lanes<pack>(x, divisor, out);
}

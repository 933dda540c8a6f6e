// The batched division for WebAssembly SIMD128: eight packs of four lanes side
// by side, each operation one SIMD128 instruction (i32x4.min_u for the
// unsigned minimum). Built for WebAssembly, and listed where the compiler
// targets SIMD128 (-msimd128).
#include "batch_kernel.h"

std::uint64_t batch_simd128::divide_lanes(const batch_dividend& n,
                                          const std::int32_t* divisor,
                                          batch_division& out) noexcept {
  using pack = twin<twin<twin<gnu_pack<4>>>>;
  static_assert(sizeof(pack) / 4 == lanes);
  return ::divide_lanes<pack>(n, divisor, out);
}

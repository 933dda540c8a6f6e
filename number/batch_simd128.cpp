// The batched division for WebAssembly SIMD128: eight packs of four lanes side
// by side, each operation one SIMD128 instruction (i32x4.min_u for the
// unsigned minimum). Built for WebAssembly; it holds code, and the batched
// division lists it, only where the compiler targets SIMD128 (-msimd128):
// the web build's libraries without SIMD128 compile it empty.
#include "batch_kernel.h"

#if defined(__wasm_simd128__)

namespace {
using pack = twin<twin<twin<gnu_pack<4>>>>;
static_assert(sizeof(pack) / 4 == batch_simd128::lanes);
}  // namespace

std::uint64_t batch_simd128::divide_lanes(const batch_dividend& n,
                                          const std::int32_t* divisor,
                                          batch_division& out) noexcept {
  return ::divide_lanes<pack>(n, divisor, out);
}

void batch_simd128::remainder_lanes(const std::int32_t* x, const std::int32_t* divisor,
                                    std::int32_t* out) noexcept {
  ::remainder_lanes<pack>(x, divisor, out);
}

#endif  // defined(__wasm_simd128__)

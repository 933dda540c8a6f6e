// The batched division in portable C++, the kernel every processor and
// compiler can run: four arrays of eight lanes side by side. Compilers make
// vector code of it where the target has vectors (two 128-bit registers per
// array on Advanced SIMD or SSE2), so it needs no kernel of its own there.
#include "batch_kernel.h"

std::uint64_t batch_plain::divide_lanes(const batch_dividend& n,
                                        const std::int32_t* divisor,
                                        batch_division& out) noexcept {
  using pack = twin<twin<lane_array<8>>>;
  static_assert(sizeof(pack) / 4 == lanes);
  return ::divide_lanes<pack>(n, divisor, out);
}

// The batched division in portable C++, the kernel every processor and
// compiler can run: four arrays of eight lanes side by side. Compilers make
// vector code of it where the target has vectors (two 128-bit registers per
// array on Advanced SIMD or SSE2), so it needs no kernel of its own there.
#include "batch_kernel.h"

namespace {
using pack = twin<twin<lane_array<8>>>;
static_assert(sizeof(pack) / 4 == batch_plain::lanes);
}  // namespace

std::uint64_t batch_plain::divide_lanes(const batch_dividend& n,
                                        const std::int32_t* divisor,
                                        batch_division& out) noexcept {
  return ::divide_lanes<pack>(n, divisor, out);
}

void batch_plain::remainder_lanes(const std::int32_t* x, const std::int32_t* divisor,
                                  std::int32_t* out) noexcept {
  ::remainder_lanes<pack>(x, divisor, out);
}

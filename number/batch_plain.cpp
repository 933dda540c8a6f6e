// The batched division for portable C++, eight lanes: the kernel every processor and
// compiler can run.
#include "batch_kernel.h"

std::uint32_t batch_plain::divide_lanes(const batch_dividend& n,
                                        const std::int32_t* divisor,
                                        batch_division& out) noexcept {
  return ::divide_lanes<lane_array<8>>(n, divisor, out);
}

// The batched division in portable C++: two arrays of eight lanes, 16 in all, the
// kernel every processor and compiler can run (measured on x86-64 without vector
// flags: 16 million divisions a second with one array of eight or of sixteen, 29 with
// two of eight).
#include "batch_kernel.h"

std::uint32_t batch_plain::divide_lanes(const batch_dividend& n,
                                        const std::int32_t* divisor,
                                        batch_division& out) noexcept {
  return ::divide_lanes<twin<lane_array<8>>>(n, divisor, out);
}

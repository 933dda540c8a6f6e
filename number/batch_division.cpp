#include "batch_division.h"

#include <algorithm>
#include <array>

namespace {

// Every kernel of this build, widest first. One more kernel is one more entry.
constexpr batch_kernel built_kernels[] = {
#if defined(BATCH_X86_KERNELS)
    {"avx512", batch_lane_count::of<batch_avx512::lanes>(), batch_avx512::divide_lanes,
     batch_avx512::remainder_lanes,
     [] { return __builtin_cpu_supports("avx512f") != 0; }},
    {"avx2", batch_lane_count::of<batch_avx2::lanes>(), batch_avx2::divide_lanes,
     batch_avx2::remainder_lanes, [] { return __builtin_cpu_supports("avx2") != 0; }},
#endif
#if defined(__wasm_simd128__)
    // A WebAssembly engine without SIMD128 refuses the whole module when it
    // loads it: one that runs this code has it.
    {"simd128", batch_lane_count::of<batch_simd128::lanes>(), batch_simd128::divide_lanes,
     batch_simd128::remainder_lanes, [] { return true; }},
#endif
    {"plain", batch_lane_count::of<batch_plain::lanes>(), batch_plain::divide_lanes,
     batch_plain::remainder_lanes, [] { return true; }},
};
constexpr std::size_t built_count = sizeof built_kernels / sizeof built_kernels[0];

struct kernel_list {
  std::array<batch_kernel, built_count> kernel{};
  std::size_t count = 0;
};

kernel_list runnable_kernels() {
  kernel_list list;
  for (const batch_kernel& k : built_batch_kernels()) {
    if (k.runs_here()) list.kernel[list.count++] = k;
  }
  return list;
}

}  // namespace

std::span<const batch_kernel> built_batch_kernels() {
#if defined(BATCH_X86_KERNELS)
  // The processor's features are read before any runs_here asks about them.
  __builtin_cpu_init();
#endif
  return built_kernels;
}

std::span<const batch_kernel> batch_kernels() {
  static const kernel_list list = runnable_kernels();
  return {list.kernel.data(), list.count};
}

const batch_kernel& best_batch_kernel() {
  return batch_kernels().front();
}

batch_dividend peel_dividend(const big_num& n, int divisor_digits) {
  batch_dividend b{};
  big_num e = n;
  b.steps = digit_count(n) - divisor_digits + 1;
  // The last digit comes off first and is brought down last.
  for (int i = b.steps - 2; i >= 0; --i) drop_digit(e, b.digit[i]);
  b.head = e.lo;  // divisor_digits <= 8 digits: the high limb is 0
  return b;
}

batch_range batch_range_of(const big_num& first, int dividend_digits) {
  if (first.hi != 0 || first.lo < 2 || first.lo >= big_base) return {};
  static constexpr std::array<std::int32_t, 9> power{
      1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  const int digits = big_num_detail::digits_of(first.lo);
  if (digits > dividend_digits) return {};
  const auto d = static_cast<std::size_t>(digits);
  return {std::max(power[d - 1], std::int32_t{2}), power[d], digits};
}

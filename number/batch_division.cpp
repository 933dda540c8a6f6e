#include "batch_division.h"

#include <algorithm>
#include <array>

namespace {

struct kernel_list {
  std::array<batch_kernel, 4> kernel{};
  std::size_t count = 0;

  void add(const batch_kernel& k) { kernel[count++] = k; }
};

kernel_list runnable_kernels() {
  kernel_list list;
#if defined(BATCH_X86_KERNELS)
  // The processor (and the system, which must save the wider registers) is
  // asked once; a kernel it cannot run is never called.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f"))
    list.add({"avx512", batch_avx512::lanes, batch_avx512::divide_lanes});
  if (__builtin_cpu_supports("avx2"))
    list.add({"avx2", batch_avx2::lanes, batch_avx2::divide_lanes});
#endif
#if defined(__wasm_simd128__)
  // A WebAssembly engine without SIMD128 refuses the whole module when it
  // loads it: one that runs this code has it.
  list.add({"simd128", batch_simd128::lanes, batch_simd128::divide_lanes});
#endif
  list.add({"plain", batch_plain::lanes, batch_plain::divide_lanes});
  return list;
}

}  // namespace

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

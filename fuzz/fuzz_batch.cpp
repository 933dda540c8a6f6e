// The batched division against divide, and the factor printer with every
// kernel against 64-bit arithmetic.
//
// First a batch: a kernel this processor runs, a divisor digit count, a
// dividend of at least that many digits and a divisor of that count in each
// lane, with some lanes made to divide. Every lane must give divide's
// remainder, and the lanes reported as dividing must be exactly those
// with remainder 0. Then a short list of any values (0, 1, above 10^8, out of
// order, digit counts mixed) and an n: print_factors with each kernel must
// write what the printer's contract gives in 64-bit arithmetic.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "batch_division.h"
#include "big_num.h"
#include "byte_source.h"
#include "factors.h"
#include "int64_reference.h"

namespace {

using int64_reference::normal;
using int64_reference::pow10;
using int64_reference::top;

constexpr std::int64_t list_top = 2 * std::int64_t{big_base};  // list values pass 10^8

[[noreturn]] void fail(const char* what, const batch_kernel& kernel, std::int64_t n,
                       std::int64_t d) {
  std::fprintf(stderr, "fuzz_batch: %s wrong with kernel %s for n = %lld, d = %lld\n",
               what, kernel.name, static_cast<long long>(n), static_cast<long long>(d));
  std::abort();
}

void check_batch(byte_source& in) {
  const auto kernels = batch_kernels();
  const batch_kernel& kernel = kernels[in.byte() % kernels.size()];
  const int digits = 1 + in.byte() % 8;
  const std::int64_t low = std::max<std::int64_t>(pow10(digits - 1), 2);
  const std::int64_t high = pow10(digits) - 1;

  std::int32_t divisor[batch_lanes_max];
  for (int j = 0; j < kernel.lanes; ++j) {
    divisor[j] = static_cast<std::int32_t>(low + in.upto(high - low));
  }
  std::int64_t n = std::max(in.upto(top), pow10(digits - 1));
  // Up to two lanes chosen to divide n: n becomes a multiple of their
  // divisors (or of one, when both would leave the range).
  for (int i = in.byte() % 3; i > 0; --i) {
    const std::int64_t d = divisor[in.byte() % kernel.lanes];
    n = n / d >= 1 ? n / d * d : d;
  }

  const batch_dividend dividend = peel_dividend(normal(n), digits);
  batch_division out;
  const std::uint64_t zero = kernel.divide(dividend, divisor, out);
  for (int j = 0; j < kernel.lanes; ++j) {
    big_num remainder;
    divide(normal(n), divisor[j], remainder);
    if (big_num(out.remainder[j]) != remainder) fail("remainder", kernel, n, divisor[j]);
    const bool dividing = (zero >> j & 1) != 0;
    if (dividing != (remainder == 0)) fail("dividing lanes", kernel, n, divisor[j]);
  }
}

void check_printer(byte_source& in) {
  // Runs of one digit count, so that batches form, broken by whatever the
  // input puts between them.
  std::vector<std::int64_t> values;
  const int count = in.byte() % 80;
  std::int64_t run = 0;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t kind = in.byte();
    if (kind % 4 == 0 || run == 0) {
      run = in.upto(kind % 8 == 0 ? list_top : 99999999);  // may start above 10^8
      values.push_back(run);
    } else {
      run = std::min<std::int64_t>(run + 1 + kind % 16, list_top);
      values.push_back(run);
    }
  }
  const std::int64_t n = 1 + in.upto(1000000000000000 - 1);

  std::vector<std::unique_ptr<list_el>> nodes;
  nodes.reserve(values.size());
  for (const std::int64_t v : values) nodes.emplace_back(new list_el{normal(v), nullptr});
  for (std::size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i]->next = nodes[i + 1].get();
  const list_el* first = nodes.empty() ? nullptr : nodes.front().get();

  const std::string want = int64_reference::printed_factors(n, values);
  for (const batch_kernel& kernel : batch_kernels()) {
    std::ostringstream out;
    print_factors(normal(n), first, out, kernel);
    if (out.str() != want) fail("print_factors", kernel, n, 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  byte_source in(data, size);
  check_batch(in);
  check_printer(in);
  return 0;
}

#include "factors.h"

#include <bit>
#include <cstdint>

namespace {

// The first value of the list from cur on that divides n, or none; quotient
// gets n divided by it. Values below 2 are never tried. Runs of values that a
// batch takes (kernel.lanes of them in a row, of one digit count) are divided
// side by side; any other value, such as one at a change of digit count or
// near the end of the list, is divided alone. Either way the values are tried
// in list order and the first divisor found is the first in the list.
const list_el* first_divisor(const big_num& n, const list_el* cur,
                             const batch_kernel& kernel, big_num& quotient) {
  const int n_digits = big_num_detail::is_normal(n) ? digit_count(n) : 0;
  batch_dividend dividend{};
  int peeled_for = 0;  // the divisor digit count `dividend` was peeled for
  std::int32_t divisor[batch_lanes_max];
  while (cur != nullptr) {
    const batch_range range = batch_range_of(cur->value, n_digits);
    // lo in [lower, upper) in one comparison: below lower, or negative, the
    // difference wraps past the span.
    const auto span = static_cast<std::uint32_t>(range.upper - range.lower);
    int lanes = 0;
    const list_el* after = cur;
    for (; lanes < kernel.lanes && after != nullptr; ++lanes, after = after->next) {
      const big_num& v = after->value;
      const std::uint32_t offset =
          static_cast<std::uint32_t>(v.lo) - static_cast<std::uint32_t>(range.lower);
      if (v.hi != 0 || offset >= span) break;
      divisor[lanes] = v.lo;
    }
    if (lanes == kernel.lanes) {
      if (range.digits != peeled_for) {
        dividend = peel_dividend(n, range.digits);
        peeled_for = range.digits;
      }
      batch_division division;
      const std::uint64_t zero = kernel.divide(dividend, divisor, division);
      if (zero != 0) {
        // A batch gives remainders only: the one quotient needed, once per
        // factor written, comes from divide.
        const list_el* found = cur;
        for (int lane = std::countr_zero(zero); lane > 0; --lane) found = found->next;
        big_num remainder;
        quotient = divide(n, found->value, remainder);
        return found;
      }
      cur = after;
      continue;
    }
    // Too few for a batch: the values gathered, or cur alone when it could
    // not start one, are divided one at a time, and the next batch starts
    // after them.
    const list_el* const stop = lanes == 0 ? cur->next : after;
    for (; cur != stop; cur = cur->next) {
      if (cur->value < 2) continue;  // 0 and 1 would never shrink n
      big_num remainder;
      quotient = divide(n, cur->value, remainder);
      if (remainder == 0) return cur;
    }
  }
  return nullptr;
}

}  // namespace

void print_factors(big_num n, const list_el* first, std::ostream& out) {
  print_factors(n, first, out, best_batch_kernel());
}

void print_factors(big_num n, const list_el* first, std::ostream& out,
                   const batch_kernel& kernel) {
  // Every value divides 0, so it has no factorization to write; no value tried
  // (all are at least 2) divides 1, so it has nothing left to write.
  if (n == 0 || n == 1) return;
  big_num quotient;
  const list_el* divisor = first_divisor(n, first, kernel, quotient);
  if (divisor == nullptr) {
    out << n;  // no list value divides n: it is the last factor
    return;
  }
  out << divisor->value << "  ";
  // The quotient is at most half of n, so the recursion ends: one level per
  // factor found, at most 49 below 10^15.
  print_factors(quotient, first, out, kernel);
}

#include "factors.h"

void print_factors(big_num n, const list_el* first, std::ostream& out) {
  if (n == 0) return;  // every value divides 0: there is nothing to write
  if (n == 1) return;  // no value tried (all are at least 2) divides 1
  const list_el* cur = first;
  big_num quotient;
  big_num remainder;
  for (; cur != nullptr; cur = cur->next) {
    if (cur->value < 2) continue;  // 0 and 1 would never shrink n
    quotient = divide(n, cur->value, remainder);
    if (remainder == 0) break;
  }
  if (cur == nullptr) {
    if (n != 1) out << n;
    return;
  }
  out << cur->value << "  ";
  // The quotient is at most half of n, so the recursion ends: one level per
  // factor found, at most 49 below 10^15.
  print_factors(quotient, first, out);
}

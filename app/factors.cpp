#include "factors.h"

void print_factors(big_num n, const list_el* first, std::ostream& out) {
  // Every value divides 0, so it has no factorization to write; no value tried
  // (all are at least 2) divides 1, so it has nothing left to write.
  if (n == 0 || n == 1) return;
  const list_el* cur = first;
  big_num quotient;
  big_num remainder;
  for (; cur != nullptr; cur = cur->next) {
    if (cur->value < 2) continue;  // 0 and 1 would never shrink n
    quotient = divide(n, cur->value, remainder);
    if (remainder == 0) break;
  }
  if (cur == nullptr) {
    out << n;  // no list value divides n: it is the last factor
    return;
  }
  out << cur->value << "  ";
  // The quotient is at most half of n, so the recursion ends: one level per
  // factor found, at most 49 below 10^15.
  print_factors(quotient, first, out);
}

#include <cstddef>
#include <iostream>
#include <new>
#include <utility>

#include "big_num.h"
#include "bisection.h"

namespace {

// One decimal digit peeled off the dividend, on a stack whose top holds the
// most significant of the digits peeled so far. Released nodes wait on a free
// list for the next division, so that a division does not call the
// general-purpose allocator for every digit. The list is one for the process,
// not one per thread, as the prime list's element pool is (list_el.cpp says
// why).
struct digit_el {
  std::int32_t digit;
  digit_el* next;

  static void* operator new(std::size_t size);
  static void operator delete(void* p) noexcept;
};

struct free_digit {
  free_digit* next;
};
free_digit* free_digits = nullptr;

void* digit_el::operator new(std::size_t size) {
  if (free_digit* node = free_digits) {
    free_digits = node->next;
    return node;
  }
  return ::operator new(size);
}

void digit_el::operator delete(void* p) noexcept {
  if (p != nullptr) free_digits = ::new (p) free_digit{free_digits};
}

// The peeled digits of one division, all freed however it ends: when an
// allocation fails part way through the peeling, the digits already peeled
// go back to the free list as the exception leaves.
struct digit_stack {
  digit_el* top = nullptr;

  digit_stack() = default;
  digit_stack(const digit_stack&) = delete;
  digit_stack& operator=(const digit_stack&) = delete;
  ~digit_stack() {
    while (top != nullptr) delete std::exchange(top, top->next);
  }
};

// |a| in normal form. Normal values come back unchanged; the negative shapes
// are multiplied by -1, and a shape whose lo strays outside 0..99999999 is
// brought back to hi * 10^8 + lo with 0 <= lo < 10^8. A magnitude beyond the
// range wraps in hi.
big_num magnitude(const big_num& a) noexcept {
  if (big_num_detail::is_normal(a)) return a;
  std::int64_t v = std::int64_t{a.hi} * big_base + a.lo;  // |v| < 2^62
  if (v < 0) v = -v;
  return {big_num_detail::limb(v / big_base), static_cast<std::int32_t>(v % big_base)};
}

// d * k for a normal d and 0 <= k <= 10: the split of k * lo joins k * hi,
// as in d *= k. A product beyond the range of the limbs comes back as
// `beyond`, which compares greater than every value in range: the probe is
// then simply "too high", with no wrapped limb to mislead the search.
constexpr big_num beyond{2147483647, 2147483647};
big_num probe(const big_num& d, std::int32_t k) noexcept {
  const std::int64_t t = std::int64_t{k} * d.lo;
  const std::int64_t h = std::int64_t{k} * d.hi + t / big_base;
  if (h > beyond.hi) return beyond;
  return {big_num_detail::limb(h), big_num_detail::limb(t % big_base)};
}

}  // namespace

void release_division_digits() noexcept {
  while (free_digit* node = free_digits) {
    free_digits = node->next;
    ::operator delete(node);
  }
}

// The bisection of bisection.h, by its rule: the answer k satisfies
// d * k <= x <= d * (k + 1), and [lower, upper] brackets it. Outside the
// precondition 0 <= x < 10 * d the bound on the probes ends the search.
std::int32_t quotient_digit(big_num x, big_num d, big_num& remainder) noexcept {
  std::int32_t lower = 0;
  std::int32_t upper = 10;
  std::int32_t k = bisection::first_probe;
  big_num low = probe(d, k);
  big_num high = probe(d, k + 1);
  for (int probes = 1; !(low <= x && high >= x) && probes < bisection::probes_max;
       ++probes) {
    if (high < x) {
      lower = k;
      k = (upper + k) / 2;
    } else {
      upper = k;
      k = (lower + k) / 2;
    }
    low = probe(d, k);
    high = probe(d, k + 1);
  }
  if (high == x) {
    remainder = big_num{};
    return k + 1;
  }
  remainder = x - low;
  return k;
}

big_num divide(const big_num& dividend, big_num divisor, big_num& remainder) {
  const bool negative = (divisor < 0) != (dividend < 0);
  const big_num d = magnitude(divisor);
  big_num e = magnitude(dividend);
  if (d == big_num{}) {
    remainder = e;
    return big_num{};
  }

  const int divisor_digits = digit_count(d);
  const int dividend_digits = digit_count(e);
  if (dividend_digits < divisor_digits) {
    remainder = e;
    return big_num{};
  }

  // Peel digits off the right until the partial dividend e has as many digits
  // as the divisor, so that e < 10 * d: the bracket quotient_digit needs.
  digit_stack peeled;
  for (int i = divisor_digits; i < dividend_digits; ++i) {
    std::int32_t digit = 0;
    drop_digit(e, digit);
    peeled.top = new digit_el{digit, peeled.top};
  }

  // Bring the digits back one by one. Invariant: e < d before a digit is
  // appended, so e * 10 + digit < 10 * d and each quotient digit is 0..9; the
  // remainder of a probe is e - d * k, never negative. The partial dividend
  // never exceeds the dividend, nor the quotient, so appending stays in range.
  big_num q = quotient_digit(e, d, e);
  while (peeled.top != nullptr) {
    digit_el* t = peeled.top;
    append_digit(e, t->digit);
    peeled.top = t->next;
    append_digit(q, quotient_digit(e, d, e));
    delete t;
  }
  remainder = e;
  return negative ? big_num_detail::negate(q) : q;
}

big_num square_root(const big_num& n) {
  if (n < 0) std::cout << "Errore: radice di un numero negativo." << std::endl;
  if (n == 0 || n == 1) return n;

  // c: the smallest count with 10^c >= n. No value in range needs more than
  // 18, and the bound keeps the scale from wrapping for arguments beyond it.
  int c = 0;
  big_num q = 1;
  while (q < n && c < 18) {
    q *= 10;
    ++c;
  }
  // Start from low = 10^(c/2 - 1) (1 when c <= 3) and high = low * 100:
  // low * low < n < high * high, and each step keeps it, so the bracket closes
  // on the whole-number root. The loop ends for any n: high - low <= 10^10,
  // and each step moves one bound to the midpoint strictly between them.
  q = 1;
  for (int i = 0; i < c / 2 - 1; ++i) q *= 10;
  big_num low = q;
  big_num high = q;
  high *= 10;
  high *= 10;

  big_num diff = high - low;
  bool found = false;
  big_num mid;
  while (diff > 1 && !found) {
    big_num dropped;
    mid = divide(high + low, 2, dropped);
    const big_num square = mid * mid;
    if (square == n) {
      found = true;
    } else if (square > n) {
      high = mid;
    } else {
      low = mid;
    }
    diff = high - low;
  }
  if (found) return mid;
  return high * high <= n ? high : low;
}

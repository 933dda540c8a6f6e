#include <cstddef>
#include <iostream>
#include <new>
#include <utility>

#include "big_num.h"
#include "bisection.h"

namespace {

// One decimal digit peeled off the dividend, on a stack whose top holds the
// most significant of the digits peeled so far. Released nodes wait on a free
// list for the next division: a worst-case run divides millions of times, and
// each division would otherwise call the general-purpose allocator for every
// digit.
struct digit_el {
  std::int32_t digit;
  digit_el* next;

  static void* operator new(std::size_t size);
  static void operator delete(void* p) noexcept;
};

struct free_digit {
  free_digit* next;
};
thread_local free_digit* free_digits = nullptr;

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
// brought back to hi * 10^8 + lo with 0 <= lo < 10^8.
big_num magnitude(const big_num& a) noexcept {
  if (big_num_detail::is_normal(a)) return a;
  std::int64_t v = std::int64_t{a.hi} * big_base + a.lo;
  if (v < 0) v = -v;
  return {big_num_detail::limb(v / big_base), static_cast<std::int32_t>(v % big_base)};
}

// d * k for a normal d and 0 <= k <= 10. A product beyond the range of the
// limbs comes back as `beyond`, which compares greater than every value in
// range: the probe is then simply "too high", with no wrapped limb to mislead.
constexpr big_num beyond{2147483647, 2147483647};
big_num probe(const big_num& d, std::int32_t k) noexcept {
  const std::int64_t t = std::int64_t{k} * d.lo;
  const std::int64_t h = std::int64_t{k} * d.hi + t / big_base;
  if (h > beyond.hi) return beyond;
  return {static_cast<std::int32_t>(h), static_cast<std::int32_t>(t % big_base)};
}

// For normal values (and `beyond`) the limbs side by side already order as
// the values do: the key needs no sign adjustment, and gives its limbs back.
constexpr std::uint64_t normal_key(const big_num& a) noexcept {
  return std::uint64_t{static_cast<std::uint32_t>(a.hi)} << 32 |
         static_cast<std::uint32_t>(a.lo);
}

// The keys of d * 0 .. d * 10 for a normal d, made once per division: every
// quotient digit probes multiples of the same divisor. The products are
// independent of one another, so they are computed side by side rather than
// each from the one before.
struct ascending_multiples {
  std::uint64_t key[11];

  explicit ascending_multiples(const big_num& d) noexcept {
    for (std::int32_t k = 0; k <= 10; ++k) {
      key[static_cast<std::size_t>(k)] = normal_key(probe(d, k));
    }
  }
};

// The bisection behind every quotient digit, for any operands, by the rule
// itself (bisection.h): the answer k satisfies d*k <= x <= d*(k+1), and
// [lower, upper] brackets it. Outside the precondition 0 <= x < 10 * d the
// probe bound keeps the search from stalling.
std::int32_t bisect(const big_num& x, const big_num& d, big_num& remainder) noexcept {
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

// One probe of the bisection: its digit and the keys of d * k, d * (k + 1).
struct probe_state {
  std::int32_t k;
  std::uint64_t low;
  std::uint64_t high;
};

// s = a when c is `when`, as conditional moves. The outcomes of a quotient
// digit's probes are as random as the digits, and a compiler left to itself
// turns most of these choices into branches that then mispredict.
template <bool when>
[[gnu::always_inline]] inline void move_if(bool c, probe_state& s,
                                           const probe_state& a) noexcept {
#if defined(__x86_64__) && defined(__GNUC__)
  if constexpr (when) {
    __asm__(
        "testb %[c], %[c]\n\tcmovne %[ak], %[k]\n\tcmovne %[al], %[l]\n\tcmovne %[ah], "
        "%[h]"
        : [k] "+r"(s.k), [l] "+r"(s.low), [h] "+r"(s.high)
        : [c] "q"(c), [ak] "r"(a.k), [al] "r"(a.low), [ah] "r"(a.high)
        : "cc");
  } else {
    __asm__(
        "testb %[c], %[c]\n\tcmove %[ak], %[k]\n\tcmove %[al], %[l]\n\tcmove %[ah], %[h]"
        : [k] "+r"(s.k), [l] "+r"(s.low), [h] "+r"(s.high)
        : [c] "q"(c), [ak] "r"(a.k), [al] "r"(a.low), [ah] "r"(a.high)
        : "cc");
  }
#else
  if (c == when) s = a;
#endif
}

// The same bisection inside a division, where d is normal and its multiples
// ascend, made branch-free: the outcomes of the probes are as random as the
// digits. Each probe is taken from bisection.h's table by the outcomes of the
// first two, out of multiples already loaded: each probe then waits on a
// comparison, not on a load whose address waited for the probe before. The
// digits and remainders equal bisect's.
[[gnu::always_inline]] inline std::int32_t bisect_ascending(const big_num& x,
                                                            const ascending_multiples& m,
                                                            big_num& remainder) noexcept {
  const std::uint64_t(&key)[11] = m.key;
  const std::uint64_t x_key = normal_key(x);
  const auto at = [&key](std::int32_t k) -> probe_state {
    return {k, key[static_cast<std::size_t>(k)], key[static_cast<std::size_t>(k + 1)]};
  };
  using bisection::first_probe;
  using bisection::fourth_probe;
  using bisection::second_probe;
  using bisection::third_probe;
  probe_state p = at(first_probe);
  bool done = (p.low <= x_key) & (p.high >= x_key);
  const bool up1 = p.high < x_key;

  probe_state next = at(second_probe[0]);
  move_if<true>(up1, next, at(second_probe[1]));
  move_if<false>(done, p, next);
  done = (p.low <= x_key) & (p.high >= x_key);
  const bool up2 = p.high < x_key;

  next = at(third_probe[0][0]);
  move_if<true>(up2, next, at(third_probe[0][1]));
  probe_state upper_half = at(third_probe[1][0]);
  move_if<true>(up2, upper_half, at(third_probe[1][1]));
  move_if<true>(up1, next, upper_half);
  move_if<false>(done, p, next);
  done = (p.low <= x_key) & (p.high >= x_key);

  // The upper paths share their fourth probe, so up1 alone picks it there.
  static_assert(fourth_probe[1][0] == fourth_probe[1][1]);
  next = at(fourth_probe[0][0]);
  move_if<true>(up2, next, at(fourth_probe[0][1]));
  move_if<true>(up1, next, at(fourth_probe[1][1]));
  move_if<false>(done, p, next);

  if (p.high == x_key) {
    remainder = big_num{};
    return p.k + 1;
  }
  // x - d * k, both normal, with d * k <= x; the limbs of d * k come back out
  // of its key, and the borrow is taken by mask: it is as random as the digits.
  std::int32_t lo = x.lo - static_cast<std::int32_t>(static_cast<std::uint32_t>(p.low));
  const std::int32_t hi = x.hi - static_cast<std::int32_t>(p.low >> 32);
  const std::int32_t borrow = lo >> 31;  // -1 when lo < 0
  lo += borrow & big_base;
  remainder = big_num{hi + borrow, lo};
  return p.k;
}

// a * 10 + digit for a normal a whose result is in range.
constexpr big_num shift_in(const big_num& a, std::int32_t digit) noexcept {
  const auto t = static_cast<std::uint32_t>(a.lo * 10 + digit);  // < 10^9
  const auto carry = static_cast<std::int32_t>(t / big_base);
  return {a.hi * 10 + carry, static_cast<std::int32_t>(t) - carry * big_base};
}

// drop_digit for a normal value: the same result in unsigned arithmetic.
inline std::int32_t drop_normal(big_num& a) noexcept {
  const auto hi = static_cast<std::uint32_t>(a.hi);
  const auto lo = static_cast<std::uint32_t>(a.lo);
  a.hi = static_cast<std::int32_t>(hi / 10);
  a.lo = static_cast<std::int32_t>(lo / 10 + (hi % 10) * 10000000);
  return static_cast<std::int32_t>(lo % 10);
}

}  // namespace

std::int32_t quotient_digit(big_num x, big_num d, big_num& remainder) noexcept {
  return bisect(x, d, remainder);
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
    peeled.top = new digit_el{drop_normal(e), peeled.top};
  }

  const ascending_multiples m(d);

  // Bring the digits back one by one. Invariant: e < d before a digit is
  // appended, so e * 10 + digit < 10 * d and each quotient digit is 0..9; the
  // remainder of a probe is e - d * k, never negative.
  big_num q = bisect_ascending(e, m, e);
  while (peeled.top != nullptr) {
    digit_el* t = peeled.top;
    e = shift_in(e, t->digit);
    peeled.top = t->next;
    q = shift_in(q, bisect_ascending(e, m, e));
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
  // on the whole-number root.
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

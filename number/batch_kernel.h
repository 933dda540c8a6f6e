#pragma once

// The batched long division written once, over a pack of 32-bit lanes, and
// compiled by each kernel source for its own instruction set. Everything here
// has internal linkage and the header includes nothing with out-of-line inline
// functions: no function compiled for one instruction set can then stand in
// for another's at link time.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "batch_layout.h"
#include "bisection.h"

namespace {

// --- Lane packs --------------------------------------------------------------
// A pack holds one 32-bit limb per lane. Both kinds below give the same
// operators: lane-wise + - * & | ~, shifts by a constant, and comparisons that
// give -1 in a lane where they hold and 0 where not. A scalar operand stands for
// a pack of copies of it.

// Portable C++: an array and a loop per operation, which compilers are free
// to vectorize.
template <int lanes>
struct lane_array {
  std::int32_t v[static_cast<std::size_t>(lanes)];
};

// A lane's result: arithmetic gives its value, a comparison -1 or 0.
[[gnu::always_inline]] inline std::int32_t as_lane(std::int32_t v) noexcept {
  return v;
}
[[gnu::always_inline]] inline std::int32_t as_lane(bool c) noexcept {
  return c ? -1 : 0;
}

#define LANE_ARRAY_OPERATOR(op)                                          \
  template <int lanes>                                                   \
  [[gnu::always_inline]] inline lane_array<lanes> operator op(           \
      const lane_array<lanes>& a, const lane_array<lanes>& b) noexcept { \
    lane_array<lanes> r;                                                 \
    for (int j = 0; j < lanes; ++j) r.v[j] = as_lane(a.v[j] op b.v[j]);  \
    return r;                                                            \
  }                                                                      \
  template <int lanes>                                                   \
  [[gnu::always_inline]] inline lane_array<lanes> operator op(           \
      const lane_array<lanes>& a, std::int32_t b) noexcept {             \
    lane_array<lanes> r;                                                 \
    for (int j = 0; j < lanes; ++j) r.v[j] = as_lane(a.v[j] op b);       \
    return r;                                                            \
  }
LANE_ARRAY_OPERATOR(+)
LANE_ARRAY_OPERATOR(-)
LANE_ARRAY_OPERATOR(*)
LANE_ARRAY_OPERATOR(&)
LANE_ARRAY_OPERATOR(|)
LANE_ARRAY_OPERATOR(<<)
LANE_ARRAY_OPERATOR(>>)
LANE_ARRAY_OPERATOR(==)
LANE_ARRAY_OPERATOR(<)
LANE_ARRAY_OPERATOR(<=)
LANE_ARRAY_OPERATOR(>=)
#undef LANE_ARRAY_OPERATOR

template <int lanes>
[[gnu::always_inline]] inline lane_array<lanes> operator~(
    const lane_array<lanes>& a) noexcept {
  lane_array<lanes> r;
  for (int j = 0; j < lanes; ++j) r.v[j] = ~a.v[j];
  return r;
}

template <int lanes>
[[gnu::always_inline]] inline std::int32_t lane(const lane_array<lanes>& a,
                                                int j) noexcept {
  return a.v[j];
}

// t / 10^8 in each lane, for 0 <= t < 2^31.
template <int lanes>
[[gnu::always_inline]] inline lane_array<lanes> high_limb(
    const lane_array<lanes>& t) noexcept {
  lane_array<lanes> r;
  for (int j = 0; j < lanes; ++j) {
    r.v[j] = static_cast<std::int32_t>(static_cast<std::uint32_t>(t.v[j]) / 100000000u);
  }
  return r;
}

#if defined(__GNUC__)
// GCC and clang vector extensions: the operators above are built in, and each
// maps to one instruction of the target where it has one.
template <int lanes>
struct gnu_lanes {
  using type [[gnu::vector_size(4 * lanes)]] = std::int32_t;
  using unsigned_type [[gnu::vector_size(4 * lanes)]] = std::uint32_t;
};
template <int lanes>
using gnu_pack = typename gnu_lanes<lanes>::type;

template <class Pack>
[[gnu::always_inline]] inline std::int32_t lane(const Pack& a,
                                                int j) noexcept requires requires {
  a[0];
}
{ return a[j]; }

template <class Pack>
[[gnu::always_inline]] inline Pack high_limb(const Pack& t) noexcept requires requires {
  t[0];
}
{
  constexpr int lanes = sizeof(Pack) / 4;
  using unsigned_pack = typename gnu_lanes<lanes>::unsigned_type;
  return __builtin_convertvector(__builtin_convertvector(t, unsigned_pack) / 100000000u,
                                 Pack);
}
#endif

// Two packs side by side, as one pack of twice the lanes. Each quotient digit
// of a lane waits on the one before, through a chain of comparisons and
// selects; two independent packs give the processor a second chain to run
// while the first waits.
template <class Half>
struct twin {
  Half a;
  Half b;
};

#define TWIN_OPERATOR(op)                                                              \
  template <class Half>                                                                \
  [[gnu::always_inline]] inline twin<Half> operator op(const twin<Half>& x,            \
                                                       const twin<Half>& y) noexcept { \
    return {x.a op y.a, x.b op y.b};                                                   \
  }                                                                                    \
  template <class Half>                                                                \
  [[gnu::always_inline]] inline twin<Half> operator op(const twin<Half>& x,            \
                                                       std::int32_t y) noexcept {      \
    return {x.a op y, x.b op y};                                                       \
  }
TWIN_OPERATOR(+)
TWIN_OPERATOR(-)
TWIN_OPERATOR(*)
TWIN_OPERATOR(&)
TWIN_OPERATOR(|)
TWIN_OPERATOR(<<)
TWIN_OPERATOR(>>)
TWIN_OPERATOR(==)
TWIN_OPERATOR(<)
TWIN_OPERATOR(<=)
TWIN_OPERATOR(>=)
#undef TWIN_OPERATOR

template <class Half>
[[gnu::always_inline]] inline twin<Half> operator~(const twin<Half>& x) noexcept {
  return {~x.a, ~x.b};
}

template <class Half>
[[gnu::always_inline]] inline std::int32_t lane(const twin<Half>& x, int j) noexcept {
  constexpr int half_lanes = sizeof(Half) / 4;
  return j < half_lanes ? lane(x.a, j) : lane(x.b, j - half_lanes);
}

template <class Half>
[[gnu::always_inline]] inline twin<Half> high_limb(const twin<Half>& t) noexcept {
  return {high_limb(t.a), high_limb(t.b)};
}

template <class Pack>
[[gnu::always_inline]] inline Pack splat(std::int32_t s) noexcept {
  return Pack{} + s;
}

template <class Pack>
[[gnu::always_inline]] inline Pack load(const std::int32_t* p) noexcept {
  Pack r;
  std::memcpy(&r, p, sizeof r);
  return r;
}

template <class Pack>
[[gnu::always_inline]] inline void store(std::int32_t* p, const Pack& a) noexcept {
  std::memcpy(p, &a, sizeof a);
}

// m ? a : b lane by lane, for a mask m of -1 and 0 lanes.
template <class Pack>
[[gnu::always_inline]] inline Pack select(const Pack& m, const Pack& a,
                                          const Pack& b) noexcept {
  return (a & m) | (b & ~m);
}

// --- The division --------------------------------------------------------------

// One probe of the bisection in every lane: its digit k and the keys of
// d * k and d * (k + 1).
template <class Pack>
struct probe {
  Pack k;
  Pack low;
  Pack high;
};

template <class Pack>
[[gnu::always_inline]] inline probe<Pack> choose(const Pack& m, const probe<Pack>& a,
                                                 const probe<Pack>& b) noexcept {
  return {select(m, a.k, b.k), select(m, a.low, b.low), select(m, a.high, b.high)};
}

// n divided by divisor[0 .. lanes) side by side. Each lane keeps its partial
// dividend x: x < 10 * d before every quotient digit, because the first is the
// top D digits of n and d has D digits, and every later one is r * 10 + digit
// with r < d. So every quotient digit is 0..9, and every remainder is below
// d < 10^8. The bisection takes its probes from bisection.h's table, each
// chosen by the outcomes so far, in every lane at once: the same probes as
// quotient_digit, with no branch on any lane's outcome.
template <class Pack>
[[gnu::always_inline]] inline std::uint32_t divide_lanes(const batch_dividend& n,
                                                         const std::int32_t* divisor,
                                                         batch_division& out) noexcept {
  using bisection::first_probe;
  using bisection::fourth_probe;
  using bisection::second_probe;
  using bisection::third_probe;
  constexpr int lanes = sizeof(Pack) / 4;
  constexpr std::int32_t base = 100000000;
  // A value below 10^9 (a partial dividend, or a multiple d * k with k <= 10
  // of a divisor below 10^8) has a high limb of at most 9 and a low limb
  // below 10^8 < 2^27: both limbs packed as hi * 2^27 + lo order as the
  // values do, in one signed 32-bit lane.
  constexpr int key_shift = 27;
  constexpr std::int32_t low_mask = (std::int32_t{1} << key_shift) - 1;

  // The keys of d * 0 .. d * 10, by adding d limb-wise with its carry: made
  // once per batch, probed by every quotient digit.
  const Pack d = load<Pack>(divisor);
  Pack key[11];
  {
    Pack hi = splat<Pack>(0);
    Pack lo = splat<Pack>(0);
    key[0] = lo;
    for (int k = 1; k <= 10; ++k) {
      lo = lo + d;
      const Pack carry = lo >= base;
      lo = lo - (carry & base);
      hi = hi - carry;
      key[k] = (hi << key_shift) | lo;
    }
  }
  const auto at = [&key](int k) {
    return probe<Pack>{splat<Pack>(k), key[k], key[k + 1]};
  };

  out.steps = n.steps;
  Pack x_lo = splat<Pack>(n.head);  // below 10^8: the high limb is 0
  Pack x_key = x_lo;
  Pack r = splat<Pack>(0);
  for (int s = 0; s < n.steps; ++s) {
    if (s > 0) {
      // x = r * 10 + the next digit, below 10^9, split into its limbs.
      const Pack t = r * 10 + n.digit[s - 1];
      const Pack carry = high_limb(t);
      x_lo = t - carry * base;
      x_key = (carry << key_shift) | x_lo;
    }
    const auto is_done = [&x_key](const probe<Pack>& p) {
      return (p.low <= x_key) & (x_key <= p.high);
    };
    const auto went_up = [&x_key](const probe<Pack>& p) { return ~(x_key <= p.high); };

    probe<Pack> p = at(first_probe);
    Pack done = is_done(p);
    const Pack up1 = went_up(p);
    p = choose(done, p, choose(up1, at(second_probe[1]), at(second_probe[0])));
    done = is_done(p);
    const Pack up2 = went_up(p);
    p = choose(done, p,
               choose(up1, choose(up2, at(third_probe[1][1]), at(third_probe[1][0])),
                      choose(up2, at(third_probe[0][1]), at(third_probe[0][0]))));
    done = is_done(p);
    p = choose(done, p,
               choose(up1, choose(up2, at(fourth_probe[1][1]), at(fourth_probe[1][0])),
                      choose(up2, at(fourth_probe[0][1]), at(fourth_probe[0][0]))));

    // x == d * (k + 1) makes the digit k + 1 with nothing left over.
    const Pack hit = x_key == p.high;
    store(out.digit[s], p.k - hit);
    // r = x - d * k: their high limbs differ by 0 or 1, since r < 10^8, and a
    // negative difference of the low limbs borrows that one.
    r = x_lo - (select(hit, p.high, p.low) & low_mask);
    r = r + ((r >> 31) & base);
  }
  store(out.remainder, r);

  std::uint32_t zero = 0;
  const Pack is_zero = r == 0;
  for (int j = 0; j < lanes; ++j) {
    zero |= static_cast<std::uint32_t>(lane(is_zero, j) & 1) << j;
  }
  return zero;
}

}  // namespace

#pragma once

// The batched long division written once, over a pack of 32-bit lanes, and
// compiled by each kernel source for its own instruction set. Everything
// defined here has internal linkage, and what it includes has no function that
// leaves code in an object file (bisection.h holds data and consteval
// functions; the packs' operations are the compiler's own): no function
// compiled for one instruction set can then stand in for another's at link
// time.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "batch_layout.h"
#include "bisection.h"

namespace {

// --- Lane packs --------------------------------------------------------------
// A pack holds one 32-bit value per lane, every value in [0, 2^30] unless said
// otherwise. Every kind below gives the same operations: lane-wise + and -
// and a shift left by a constant (a scalar operand stands for a pack of
// copies of it), the smaller of two lanes, and subtract_if_fits.

// Portable C++: an array and a loop per operation, which compilers are free
// to vectorize.
template <int lanes>
struct lane_array {
  std::int32_t v[static_cast<std::size_t>(lanes)];
};

#define LANE_ARRAY_OPERATOR(op)                                          \
  template <int lanes>                                                   \
  [[gnu::always_inline]] inline lane_array<lanes> operator op(           \
      const lane_array<lanes>& a, const lane_array<lanes>& b) noexcept { \
    lane_array<lanes> r;                                                 \
    for (int j = 0; j < lanes; ++j) r.v[j] = a.v[j] op b.v[j];           \
    return r;                                                            \
  }                                                                      \
  template <int lanes>                                                   \
  [[gnu::always_inline]] inline lane_array<lanes> operator op(           \
      const lane_array<lanes>& a, std::int32_t b) noexcept {             \
    lane_array<lanes> r;                                                 \
    for (int j = 0; j < lanes; ++j) r.v[j] = a.v[j] op b;                \
    return r;                                                            \
  }
LANE_ARRAY_OPERATOR(+)
LANE_ARRAY_OPERATOR(-)
LANE_ARRAY_OPERATOR(<<)
#undef LANE_ARRAY_OPERATOR

template <int lanes>
[[gnu::always_inline]] inline lane_array<lanes> smaller(const lane_array<lanes>& a,
                                                        const lane_array<lanes>& b) noexcept {
  lane_array<lanes> r;
  for (int j = 0; j < lanes; ++j) r.v[j] = a.v[j] < b.v[j] ? a.v[j] : b.v[j];
  return r;
}

// x - c where c <= x, else x. A comparison, a mask and a subtraction: forms
// that every vector unit has (SSE2 has no unsigned minimum, which the form
// below needs), so compilers make vector code of this loop everywhere.
template <int lanes>
[[gnu::always_inline]] inline lane_array<lanes> subtract_if_fits(
    const lane_array<lanes>& x, const lane_array<lanes>& c) noexcept {
  lane_array<lanes> r;
  for (int j = 0; j < lanes; ++j) {
    r.v[j] = x.v[j] - (c.v[j] & -static_cast<std::int32_t>(x.v[j] >= c.v[j]));
  }
  return r;
}

#if defined(__GNUC__)
// GCC and clang vector extensions, for the kernels of one instruction set:
// + - << are built in, and each operation is one instruction.
template <int lanes>
struct gnu_lanes {
  using type [[gnu::vector_size(4 * lanes)]] = std::int32_t;
  using unsigned_type [[gnu::vector_size(4 * lanes)]] = std::uint32_t;
};
template <int lanes>
using gnu_pack = typename gnu_lanes<lanes>::type;

template <class Pack>
[[gnu::always_inline]] inline Pack smaller(const Pack& a, const Pack& b) noexcept requires
    requires {
  a[0];
}
{ return a < b ? a : b; }

// x - c where c <= x, else x: when c > x the difference wraps, as an
// unsigned number, to 2^31 or more, above x, so the unsigned minimum of the
// two is the answer: a subtraction and a minimum, which instruction sets from
// SSE4.1 on have for unsigned lanes.
template <class Pack>
[[gnu::always_inline]] inline Pack subtract_if_fits(const Pack& x,
                                                    const Pack& c) noexcept requires requires {
  x[0];
}
{
  using unsigned_pack = typename gnu_lanes<sizeof(Pack) / 4>::unsigned_type;
  const auto ux = __builtin_convertvector(x, unsigned_pack);
  const auto ud = __builtin_convertvector(x - c, unsigned_pack);
  return __builtin_convertvector(ud < ux ? ud : ux, Pack);
}
#endif

// Two packs side by side, as one pack of twice the lanes. Each quotient digit
// of a lane waits on the remainder before it; independent packs give the
// processor other chains to run while one waits.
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
TWIN_OPERATOR(<<)
#undef TWIN_OPERATOR

template <class Half>
[[gnu::always_inline]] inline twin<Half> smaller(const twin<Half>& x,
                                                 const twin<Half>& y) noexcept {
  return {smaller(x.a, y.a), smaller(x.b, y.b)};
}

template <class Half>
[[gnu::always_inline]] inline twin<Half> subtract_if_fits(const twin<Half>& x,
                                                          const twin<Half>& c) noexcept {
  return {subtract_if_fits(x.a, c.a), subtract_if_fits(x.b, c.b)};
}

// The lane-wise smallest of the packs side by side, as one pack of the
// narrowest kind.
template <class Pack>
[[gnu::always_inline]] inline Pack fold(const Pack& a) noexcept {
  return a;
}
template <class Half>
[[gnu::always_inline]] inline auto fold(const twin<Half>& x) noexcept {
  return fold(smaller(x.a, x.b));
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

// --- The division --------------------------------------------------------------

// A quotient digit as subtractions: x - d * k for the largest digit k with
// d * k <= x, given 0 <= x < 10 * d. Step i subtracts d * digit_step.size[i]
// from x where it fits, and nothing where it does not; the sizes are the
// probes of the bisection's path that goes up at every probe (5, 7, 8, 9),
// as differences: 5, 2, 1, 1.
//
// Why that finds the digit: a step of s takes x from below d * b to below
// d * max(s, b - s), so the four take it from below d * 10 to below d * 5,
// d * 3, d * 2 and at last d, the remainder; the digit is the sum of the
// sizes subtracted.
//
// How it relates to the bisection: after subtracting d * t in all, a step of
// s fits where x >= d * (t + s), so the steps ask whether x >= d * 5, then
// d * 7 or d * 2, then d * 8, 6, 3 or 1, then d * 9, d * 4 or a test asked
// before: the bisection's decision tree (bisection.h), each probe asked as one
// comparison where a probe that is done goes on as one that went up, walked to
// a fixed depth of four with no early exit. On 6 of its 8 paths the fourth
// step repeats a test already decided (only 9 and 4 are new there); stopping
// early would take a branch per lane where every lane now runs the same
// instructions.
struct step_sizes {
  int size[bisection::probes_max];
};

consteval step_sizes steps_of_the_upward_path() {
  using bisection::tree;
  step_sizes s{};
  int node = 0;
  int below = 0;  // the probe before, 0 at the start
  for (int& size : s.size) {
    size = tree[node].k - below;
    below = tree[node].k;
    node = tree[node].up;
  }
  return s;
}

inline constexpr step_sizes digit_step = steps_of_the_upward_path();

// Whether the steps leave x below d for every x below d * 10, and every probe
// of the tree is the test the steps make where they reach it: t + s, with t
// the sum of the sizes subtracted on the way (a probe that went up being one
// that fit) and s the step's size; or t itself at a probe that is always done
// (0, after 5, 2 and 1 went down), where the step repeats a decided test.
consteval bool steps_walk_the_tree() {
  int bound = 10;
  for (const int s : digit_step.size) {
    if (s < 1) return false;
    bound = s > bound - s ? s : bound - s;
  }
  if (bound != 1) return false;

  struct place {
    int node;
    int depth;
    int subtracted;
  };
  place todo[sizeof bisection::tree / sizeof bisection::tree[0]] = {};
  int count = 1;
  while (count > 0) {
    const place p = todo[--count];
    const bisection::probe_node& n = bisection::tree[p.node];
    if (p.depth >= bisection::probes_max) return false;
    const int asked = p.subtracted + digit_step.size[p.depth];
    const bool leaf = n.down == 0 && n.up == 0;
    if (n.k != asked && !(leaf && n.k == p.subtracted)) return false;
    if (n.down != 0) todo[count++] = {n.down, p.depth + 1, p.subtracted};
    if (n.up != 0) todo[count++] = {n.up, p.depth + 1, asked};
  }
  return true;
}
static_assert(
    steps_walk_the_tree(),
    "a quotient digit's subtractions must find the digit by the bisection's probes");

// d * c for a constant c >= 1, in additions.
template <int c, class Pack>
[[gnu::always_inline]] inline Pack times(const Pack& d) noexcept {
  static_assert(c >= 1);
  if constexpr (c == 1) {
    return d;
  } else if constexpr (c % 2 == 0) {
    const Pack half = times<c / 2>(d);
    return half + half;
  } else {
    return times<c - 1>(d) + d;
  }
}

// The multiples of the divisor the steps subtract, each made and held once
// however many steps subtract it, as the packs of the wider kernels already
// fill the registers: slot s holds d * size[s], and step i subtracts slot[i].
struct multiple_slots {
  int count;
  int size[bisection::probes_max];
  int slot[bisection::probes_max];
};

consteval multiple_slots slots_of_the_steps() {
  multiple_slots m{};
  for (int i = 0; i < bisection::probes_max; ++i) {
    int s = 0;
    while (s < m.count && m.size[s] != digit_step.size[i]) ++s;
    if (s == m.count) m.size[m.count++] = digit_step.size[i];
    m.slot[i] = s;
  }
  return m;
}

inline constexpr multiple_slots slots = slots_of_the_steps();

template <class Pack>
struct multiples {
  Pack of_slot[static_cast<std::size_t>(slots.count)];
};

template <class Pack, int s = 0>
[[gnu::always_inline]] inline void fill_multiples(multiples<Pack>& m,
                                                  const Pack& d) noexcept {
  if constexpr (s < slots.count) {
    m.of_slot[s] = times<slots.size[s]>(d);
    fill_multiples<Pack, s + 1>(m, d);
  }
}

template <class Pack>
[[gnu::always_inline]] inline multiples<Pack> multiples_of(const Pack& d) noexcept {
  multiples<Pack> m;
  fill_multiples(m, d);
  return m;
}

// One quotient digit: the steps from `step` on, in order.
template <class Pack, int step = 0>
[[gnu::always_inline]] inline Pack remainder_of(Pack x,
                                                const multiples<Pack>& m) noexcept {
  if constexpr (step == bisection::probes_max) {
    return x;
  } else {
    x = subtract_if_fits(x, m.of_slot[slots.slot[step]]);
    return remainder_of<Pack, step + 1>(x, m);
  }
}

// One quotient digit in every lane: out[j] = x[j] - d * k for the largest
// digit k with d * k <= x[j], d = divisor[j]. Requires 1 <= d < 10^8 and
// 0 <= x[j] < 10 * d.
template <class Pack>
[[gnu::always_inline]] inline void remainder_lanes(const std::int32_t* x,
                                                   const std::int32_t* divisor,
                                                   std::int32_t* out) noexcept {
  store(out, remainder_of(load<Pack>(x), multiples_of(load<Pack>(divisor))));
}

// n divided by divisor[0 .. lanes) side by side; out gets the remainders, and
// the result has bit j set when lane j's remainder is 0.
//
// Each lane keeps its partial dividend x: x < 10 * d before every quotient
// digit, because the first is the top D digits of n and d has D digits, and
// every later one is r * 10 + digit with r < d. So every quotient digit is
// 0..9, every remainder is below d < 10^8, and x < 10^9 < 2^30: x, r and the
// multiples d * 5 and below are each one lane value, without the limbs a
// larger value would need.
template <class Pack>
[[gnu::always_inline]] inline std::uint64_t divide_lanes(const batch_dividend& n,
                                                         const std::int32_t* divisor,
                                                         batch_division& out) noexcept {
  constexpr int lanes = sizeof(Pack) / 4;
  static_assert(lanes <= batch_lanes_max);
  const multiples<Pack> m = multiples_of(load<Pack>(divisor));

  Pack r = remainder_of(splat<Pack>(n.head), m);
  for (int s = 0; s + 1 < n.steps; ++s) {
    // r * 10 + digit in shifts and adds, the two halves independent.
    const Pack x = (r << 3) + ((r << 1) + n.digit[s]);
    r = remainder_of(x, m);
  }
  store(out.remainder, r);

  // Most batches have no dividing lane: one test of the smallest remainder,
  // lane-wise across the packs first, settles them.
  const auto narrow = fold(r);
  std::int32_t part[sizeof narrow / 4];
  store(part, narrow);
  std::int32_t smallest = part[0];
  for (const std::int32_t v : part) smallest = v < smallest ? v : smallest;
  if (smallest != 0) return 0;
  std::uint64_t zero = 0;
  for (int j = 0; j < lanes; ++j) {
    zero |= std::uint64_t{out.remainder[j] == 0} << j;
  }
  return zero;
}

}  // namespace

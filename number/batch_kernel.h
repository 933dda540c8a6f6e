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
// two is the answer (pminud, two instructions in all).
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
// d * k <= x, given x < 10 * d, by subtracting d * 5, d * 2, d and d again,
// each only where it fits. Each leaves x below the next bound: below d * 5,
// d * 3, d * 2 and at last d, the remainder; the digit is the sum of the
// multiples subtracted. These are the bisection's own probes: subtracting
// d * c from what is left of x after d * base compares x with d * (base + c),
// so the subtractions ask 5, then 7 or 2, then 8, 6, 3 or 1, then 9 or 4
// (elsewhere the last one cannot fit): the probes of bisection.h's table.
inline constexpr int digit_step[4] = {5, 2, 1, 1};

constexpr bool steps_ask_the_probes() {
  using namespace bisection;
  if (digit_step[0] != first_probe) return false;
  for (int up1 = 0; up1 < 2; ++up1) {
    const int base1 = up1 == 1 ? digit_step[0] : 0;
    if (base1 + digit_step[1] != second_probe[up1]) return false;
    for (int up2 = 0; up2 < 2; ++up2) {
      const int base2 = base1 + (up2 == 1 ? digit_step[1] : 0);
      if (base2 + digit_step[2] != third_probe[up1][up2]) return false;
    }
    // A fourth probe that can still go up follows a third that went up.
    const int base3 = base1 + digit_step[1] + digit_step[2];
    if (base3 + digit_step[3] != fourth_probe[up1][1]) return false;
  }
  return digit_step[0] + digit_step[1] + digit_step[2] + digit_step[3] == 9;
}
static_assert(steps_ask_the_probes(),
              "a quotient digit's subtractions must ask the bisection's probes");

// The multiples of each lane's divisor that the steps subtract.
template <class Pack>
struct multiples {
  Pack d1;
  Pack d2;
  Pack d5;
};

template <class Pack>
[[gnu::always_inline]] inline Pack remainder_of(Pack x, const multiples<Pack>& m) noexcept {
  static_assert(digit_step[0] == 5 && digit_step[1] == 2 && digit_step[2] == 1 &&
                digit_step[3] == 1);
  x = subtract_if_fits(x, m.d5);
  x = subtract_if_fits(x, m.d2);
  x = subtract_if_fits(x, m.d1);
  return subtract_if_fits(x, m.d1);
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
  multiples<Pack> m;
  m.d1 = load<Pack>(divisor);
  m.d2 = m.d1 + m.d1;
  m.d5 = m.d2 + m.d2 + m.d1;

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

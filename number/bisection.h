#pragma once

// The probe sequence of the bisection behind every quotient digit, written
// down once for every form of it.
//
// The digit k sought is the largest with d * k <= x, for 0 <= x < 10 * d. The
// search keeps a bracket [lower, upper], starting at [0, 10] with the probe
// k = 5. A probe k is done when d * k <= x <= d * (k + 1): the digit is then k,
// or k + 1 when x == d * (k + 1). Otherwise it went up (d * (k + 1) < x:
// lower = k, next k = (upper + k) / 2) or down (upper = k, next
// k = (lower + k) / 2). From the fixed start only four paths exist:
//
//   5, 7, 8, 9      up, up, up
//   5, 7, 6         up, down, then always done (d * 6 < x < d * 7)
//   5, 2, 3, 4      down, up, up
//   5, 2, 1, 0      down, down, down
//
// so every digit is found within four probes, and the k of each probe follows
// from the outcomes of the first two. The table below gives it; the plain
// search (quotient_digit) follows the rule itself, and the batched kernels
// ask the same probes as subtractions (batch_kernel.h checks them against the
// table).

namespace bisection {

inline constexpr int first_probe = 5;
// second[up1]: after the first probe went down (0) or up (1).
inline constexpr int second_probe[2] = {2, 7};
// third[up1][up2] and fourth[up1][up2], by the outcomes of the first two
// probes. After 5 up, 7 down the third probe (6) is always done, so the
// fourth entry of that path is never reached; it repeats 9, the fourth probe
// of the other upper path, so that the fourth choice needs only up1 there.
inline constexpr int third_probe[2][2] = {{1, 3}, {6, 8}};
inline constexpr int fourth_probe[2][2] = {{0, 4}, {9, 9}};
inline constexpr int probes_max = 4;

namespace detail {

// The probe the rule makes after `count` probes that were not done, up[i]
// telling which way each went. Used to check the table.
constexpr int rule_probe(int count, const bool (&up)[3]) {
  int lower = 0;
  int upper = 10;
  int k = 5;
  for (int i = 0; i < count; ++i) {
    if (up[i]) {
      lower = k;
      k = (upper + k) / 2;
    } else {
      upper = k;
      k = (lower + k) / 2;
    }
  }
  return k;
}

constexpr bool table_follows_rule() {
  if (rule_probe(0, {}) != first_probe) return false;
  for (int a = 0; a < 2; ++a) {
    if (rule_probe(1, {a == 1}) != second_probe[a]) return false;
    for (int b = 0; b < 2; ++b) {
      if (rule_probe(2, {a == 1, b == 1}) != third_probe[a][b]) return false;
      // 5 up, 7 down, 6 is always done: no fourth probe to compare. On the
      // other paths the third probe went the way the second did.
      if (a == 1 && b == 0) continue;
      if (rule_probe(3, {a == 1, b == 1, b == 1}) != fourth_probe[a][b]) return false;
    }
  }
  return true;
}

}  // namespace detail

static_assert(detail::table_follows_rule(),
              "the probe table must be the one the bisection rule makes");

}  // namespace bisection

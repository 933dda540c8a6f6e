#pragma once

// The bisection behind every quotient digit, written down once as the tree of
// its probes. The plain search (quotient_digit) follows the rule that makes
// the tree; the batched kernels take their steps from it (batch_kernel.h).
//
// The digit k sought is the largest with d * k <= x, for 0 <= x < 10 * d. The
// search keeps a bracket [lower, upper], starting at [0, 10] with the probe
// k = 5. A probe k is done when d * k <= x <= d * (k + 1): the digit is then k,
// or k + 1 when x == d * (k + 1). Otherwise it went up (d * (k + 1) < x:
// lower = k, next k = (upper + k) / 2) or down (x < d * k: upper = k, next
// k = (lower + k) / 2). From the fixed start only four paths exist:
//
//   5, 7, 8, 9      up, up, up
//   5, 7, 6         up, down, then always done (d * 6 < x < d * 7)
//   5, 2, 3, 4      down, up, up
//   5, 2, 1, 0      down, down, down
//
// so every digit is found within four probes.
//
// This header holds data and consteval functions only, which leave no code in
// an object file: the kernels, each compiled for its own instruction set,
// include it without sharing a function with one another.

namespace bisection {

inline constexpr int probes_max = 4;

// One probe k of the search, and the probe each way out of it leads to: an
// index into `tree`, or 0 where the probes before rule that way out.
struct probe_node {
  int k;
  int down;
  int up;
};

// Every probe of the four paths, the first probe first.
inline constexpr probe_node tree[] = {
    {5, 1, 2},  // 0: the start
    {2, 3, 4},  // 1: 5 down
    {7, 5, 6},  // 2: 5 up
    {1, 7, 0},  // 3: 5 down, 2 down
    {3, 0, 8},  // 4: 5 down, 2 up
    {6, 0, 0},  // 5: 5 up, 7 down; always done
    {8, 0, 9},  // 6: 5 up, 7 up
    {0, 0, 0},  // 7: 5, 2 and 1 down; always done
    {4, 0, 0},  // 8: 5 down, 2 and 3 up; always done
    {9, 0, 0},  // 9: 5, 7 and 8 up; always done
};
inline constexpr int first_probe = tree[0].k;

namespace detail {

// Whether the tree is the rule's: every x of one divisor walks it probe by
// probe as the rule searches, ends done within probes_max probes, and every
// node is met. A probe's outcome depends only on where x lies among the
// multiples of d: on one, or strictly between two. With d = 2 the values
// 0 .. 19 take every such place below 10 * d, so they meet every path any
// divisor does.
consteval bool tree_follows_rule() {
  constexpr int d = 2;
  constexpr int nodes = sizeof tree / sizeof tree[0];
  bool met[nodes] = {};
  int met_count = 0;
  for (int x = 0; x < 10 * d; ++x) {
    int lower = 0;
    int upper = 10;
    int k = 5;
    int node = 0;
    for (int probes = 1;; ++probes) {
      if (tree[node].k != k) return false;
      if (!met[node]) {
        met[node] = true;
        ++met_count;
      }
      if (d * k <= x && x <= d * (k + 1)) break;  // done
      if (probes == probes_max) return false;
      if (d * (k + 1) < x) {
        lower = k;
        k = (upper + k) / 2;
        node = tree[node].up;
      } else {
        upper = k;
        k = (lower + k) / 2;
        node = tree[node].down;
      }
      if (node == 0) return false;  // a way out the tree says is ruled out
    }
  }
  return met_count == nodes;
}

}  // namespace detail

static_assert(
    detail::tree_follows_rule(),
    "the probe tree must be the one the bisection rule makes, every node reached");

}  // namespace bisection

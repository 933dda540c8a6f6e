// Micro-benchmarks for the pieces a worst-case run spends its time in: the
// division behind every trial, the square root behind the load limit, the
// console read, loading the full table and factoring the largest prime in
// range.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>

#include "batch_division.h"
#include "big_num.h"
#include "factors.h"
#include "list_el.h"

namespace {

// 16-digit (and 15-digit) dividends against 8-digit divisors: the shape of
// every trial in a run near N = 10^15.
const std::array<std::pair<big_num, big_num>, 4> division_pairs{{
    {big_num("999999999999989"), big_num("31622743")},
    {big_num("999999999999989"), big_num("31622777")},
    {big_num("999997811598563"), big_num("31622741")},
    {big_num("9999999999999999"), big_num("99999989")},
}};

void bm_divide(benchmark::State& state) {
  const auto& [dividend, divisor] =
      division_pairs[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) {
    big_num remainder;
    benchmark::DoNotOptimize(divide(dividend, divisor, remainder));
    benchmark::DoNotOptimize(remainder);
  }
}
BENCHMARK(bm_divide)->DenseRange(0, static_cast<int>(division_pairs.size()) - 1);

// Consecutive 8-digit divisors near the end of a full table's range, enough for
// the widest batch.
std::array<std::int32_t, batch_lanes_max> run_of_divisors() {
  std::array<std::int32_t, batch_lanes_max> d{};
  for (std::size_t j = 0; j < d.size(); ++j)
    d[j] = 31622001 + 2 * static_cast<std::int32_t>(j);
  return d;
}

// The divisions one at a time, over the same divisors as a batch: the
// yardstick for the batched kernels below (items per second = divisions).
void bm_divide_run(benchmark::State& state) {
  const big_num n("999999999999989");
  const auto divisors = run_of_divisors();
  for (auto _ : state) {
    for (const std::int32_t d : divisors) {
      big_num remainder;
      benchmark::DoNotOptimize(divide(n, d, remainder));
      benchmark::DoNotOptimize(remainder);
    }
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(divisors.size()));
}
BENCHMARK(bm_divide_run);

// One batch of the kernel in range(0) (in batch_kernels() order; skipped when
// this processor runs fewer), the dividend peeled once as the factor printer
// does for a whole run of divisors.
void bm_batch_divide(benchmark::State& state) {
  const auto kernels = batch_kernels();
  const auto index = static_cast<std::size_t>(state.range(0));
  if (index >= kernels.size()) {
    state.SkipWithError("this processor runs fewer kernels");
    return;
  }
  const batch_kernel& kernel = kernels[index];
  state.SetLabel(kernel.name);
  const batch_dividend n = peel_dividend(big_num("999999999999989"), 8);
  const auto divisors = run_of_divisors();
  batch_division out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kernel.divide(n, divisors.data(), out));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kernel.lanes);
}
BENCHMARK(bm_batch_divide)->DenseRange(0, 2);

// Near the top of the range, where the bisection runs longest; the last is a
// perfect square (31622776^2), which ends the search on an exact hit.
void bm_square_root(benchmark::State& state) {
  const std::array<big_num, 3> roots_of{big_num("999999999999989"),
                                        big_num("1000000000000000"),
                                        big_num("999999961946176")};
  const big_num& n = roots_of[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) benchmark::DoNotOptimize(square_root(n));
}
BENCHMARK(bm_square_root)->DenseRange(0, 2);

void bm_extract(benchmark::State& state) {
  std::istringstream in("999999999999989\n");
  for (auto _ : state) {
    // Rewind the same buffer rather than building a new stream each time.
    in.clear();
    in.seekg(0);
    big_num n;
    in >> n;
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(bm_extract);

// The full table: PRIME_TABLE names it, else the one the build wrote.
const char* table_path() {
  const char* path = std::getenv("PRIME_TABLE");
  return path != nullptr && *path != '\0' ? path : DEFAULT_PRIME_TABLE;
}

// The load limit for the largest N in range: isqrt(10^15) + 1.
big_num full_limit() {
  return square_root(big_num("1000000000000000")) + 1;
}

// Gives every element after first back to the element pool.
void free_list(list_el& first) {
  list_el* p = first.next;
  first.next = nullptr;
  while (p != nullptr) {
    list_el* const next = p->next;
    delete p;
    p = next;
  }
}

// What a child process reports of its timed load.
struct load_report {
  bool reaches = false;       // the list reached the limit
  std::int64_t elements = 0;  // elements in the list, first included
  double seconds = 0;         // processor time of the load, system time included
};

// The processor time of this process so far, in the kernel's service of it
// too, where the first touch of fresh pages is paid.
double process_seconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Loads the whole table in a child process, which starts from the element
// pool as this process has it, where no element was ever freed, and leaves
// nothing behind in it. With reuse the child first loads the table and frees
// the list, then times a second load, whose elements all come from the pool's
// free list.
load_report load_in_child(bool reuse) {
  std::array<int, 2> pipe_ends{};
  if (::pipe(pipe_ends.data()) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    load_report report;
    const big_num limit = full_limit();
    list_el first{};
    if (!reuse || load_primes(table_path(), limit, &first) == table_reaches) {
      free_list(first);  // the first load's elements, if any, to the free list
      const double start = process_seconds();
      report.reaches = load_primes(table_path(), limit, &first) == table_reaches;
      report.seconds = process_seconds() - start;
      for (const list_el* p = &first; p != nullptr; p = p->next) ++report.elements;
    }
    const bool sent = ::write(pipe_ends[1], &report, sizeof report) ==
                      static_cast<ssize_t>(sizeof report);
    ::_exit(sent ? 0 : 1);  // no exit handlers: they are the parent's
  }
  ::close(pipe_ends[1]);
  load_report report;
  if (child > 0) {
    if (::read(pipe_ends[0], &report, sizeof report) !=
        static_cast<ssize_t>(sizeof report))
      report = {};
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  ::close(pipe_ends[0]);
  return report;
}

// Loading the whole table, each iteration in a process of its own. "fresh"
// is the program's path: one load per process, every element fresh from new
// blocks a run at a time, the first touch of their pages included.
// "freed_elements" is a second load after the first list was freed, every
// element from the pool's free list. The time is the child's processor time
// for the timed load alone, not the process start or a first load.
void bm_load_primes(benchmark::State& state, bool reuse) {
  std::int64_t elements = 0;
  for (auto _ : state) {
    const load_report report = load_in_child(reuse);
    if (!report.reaches) {
      state.SkipWithError(
          "no child, or the table is missing or too short (set PRIME_TABLE)");
      break;
    }
    state.SetIterationTime(report.seconds);
    elements = report.elements;
  }
  state.counters["elements"] = static_cast<double>(elements);
}
BENCHMARK_CAPTURE(bm_load_primes, fresh, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_load_primes, freed_elements, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Swallows everything, so only the trial division is measured.
class null_buffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char* /*text*/, std::streamsize n) override { return n; }
};

// Factoring with the full table loaded once: 999999999999989 is the largest
// prime in range, so every list value is tried; 999997811598563 is
// 31622741 * 31622743, two primes near the end of the table, so the list is
// walked almost to its end twice, for n and for the quotient 31622743; the
// quotient after that, 1, is not divided at all.
void bm_print_factors(benchmark::State& state) {
  static list_el first{};
  static const int loaded = load_primes(table_path(), full_limit(), &first);
  if (loaded != table_reaches) {
    state.SkipWithError("the prime table is missing or too short (set PRIME_TABLE)");
    return;
  }
  const std::array<big_num, 2> worst{big_num("999999999999989"),
                                     big_num("999997811598563")};
  const big_num& n = worst[static_cast<std::size_t>(state.range(0))];
  // range(1): the kernel, in batch_kernels() order.
  const auto kernels = batch_kernels();
  const auto index = static_cast<std::size_t>(state.range(1));
  if (index >= kernels.size()) {
    state.SkipWithError("this processor runs fewer kernels");
    return;
  }
  state.SetLabel(kernels[index].name);
  null_buffer sink;
  std::ostream out(&sink);
  for (auto _ : state) print_factors(n, &first, out, kernels[index]);
}
BENCHMARK(bm_print_factors)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

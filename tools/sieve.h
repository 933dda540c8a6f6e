#pragma once

// The primes of the table and their text.
//
// Layout of the table: one header line, then the primes in ascending order
// from 2, ten to a line, separated by horizontal tabs, every line (the last one
// too) ended by a line feed, on every system. To split any N up to max_n,
// prime_factors reads primes up to the first one not below isqrt(max_n) + 1,
// so that is exactly where the table ends.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace prime_table {

using u64 = std::uint64_t;

// Exact floor(sqrt(n)) for every n below 2^62.
u64 isqrt(u64 n);

// Odd primes up to and including limit, by a plain sieve of Eratosthenes.
std::vector<u64> odd_primes_up_to(u64 limit);

// Calls emit(p) for every prime p in ascending order, up to and including the
// first prime >= target.
template <typename Emit>
void for_each_prime_through_first_at_least(u64 target, Emit&& emit);

// Formats the table into a large buffer and hands it on in chunks of about a
// megabyte; stdio and iostreams would cost more than the sieve itself.
class table_writer {
 public:
  // `out` takes each chunk in order; it may throw.
  explicit table_writer(std::function<void(std::string_view)> out);

  void put_line(std::string_view text);  // a whole line, the line feed added
  void put_prime(u64 p);                 // the next value, ten to a line
  void finish();  // ends the last line and hands on whatever is buffered

 private:
  static constexpr std::size_t buffer_size = std::size_t{1} << 20;
  static constexpr std::size_t max_entry_size = 2 + 20;  // separators + digits
  static constexpr int values_per_line = 10;

  void put_char(char c);
  void flush();

  std::function<void(std::string_view)> out_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  int column_ = 0;
};

// ---------------------------------------------------------------------------
// Implementation details

// Inline, so that the sieve's loop calls nothing that may throw but flush(),
// once a megabyte: built with -fexceptions for WebAssembly, every call that
// may throw goes out through a JavaScript trampoline and back, which costs
// more than formatting the value.
inline void table_writer::put_prime(u64 p) {
  if (used_ + max_entry_size > buffer_.size()) flush();
  if (column_ == values_per_line) {
    buffer_[used_++] = '\n';
    column_ = 0;
  }
  if (column_ > 0) buffer_[used_++] = '\t';
  ++column_;

  char digits[20];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + p % 10);
    p /= 10;
  } while (p != 0);
  while (n > 0) buffer_[used_++] = digits[--n];
}

// One segment of the sieve: crosses off the odd multiples of base_primes in
// composite, whose entry i stands for low + 2 * i, then emits the primes left
// in it in ascending order, up to the first one >= target. Returns whether
// that one was reached. A function of its own, not inlined, so that a
// WebAssembly engine that starts every function in a quick baseline tier
// (V8's Liftoff) runs the sieve in its optimised tier after a few segments:
// a call already running never changes tier, so one call over the whole
// sieve would run in the baseline tier to its end.
template <typename Emit>
[[gnu::noinline]] bool sieve_segment(u64 low, const std::vector<u64>& base_primes,
                                     std::vector<unsigned char>& composite, u64 target,
                                     Emit& emit) {
  const std::size_t segment_odds = composite.size();
  const u64 high = low + 2 * (segment_odds - 1);
  std::fill(composite.begin(), composite.end(), 0);
  for (const u64 p : base_primes) {
    if (p * p > high) break;
    // First odd multiple of p in the segment; smaller multiples of p all
    // have a smaller factor that crosses them off.
    u64 first = p * p;
    if (first < low) {
      first = (low + p - 1) / p * p;
      if (first % 2 == 0) first += p;
    }
    for (u64 i = (first - low) / 2; i < segment_odds; i += p) {
      composite[static_cast<std::size_t>(i)] = 1;  // below segment_odds
    }
  }
  for (std::size_t i = 0; i < segment_odds; ++i) {
    if (composite[i]) continue;
    const u64 prime = low + 2 * i;
    emit(prime);
    if (prime >= target) return true;
  }
  return false;
}

// Segmented sieve over odd numbers: each segment is one byte per odd number
// and small enough to stay in the L1/L2 cache while it is crossed off.
template <typename Emit>
void for_each_prime_through_first_at_least(u64 target, Emit&& emit) {
  emit(u64{2});
  if (target <= 2) return;

  // By Bertrand's postulate the last prime written is below 2 * target, so
  // every number the sieve must judge has its smallest factor among these.
  const std::vector<u64> base_primes = odd_primes_up_to(isqrt(2 * target) + 1);

  constexpr std::size_t segment_odds = std::size_t{32} * 1024;
  std::vector<unsigned char> composite(segment_odds);

  // Segment k starts at 3 + 2 * segment_odds * k.
  for (u64 low = 3; !sieve_segment(low, base_primes, composite, target, emit);
       low += 2 * segment_odds) {
  }
}

}  // namespace prime_table

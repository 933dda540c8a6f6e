#include "sieve.h"

#include <cmath>
#include <limits>
#include <new>
#include <utility>

namespace prime_table {

// The floating-point estimate is off by at most one here, and the two loops
// correct it in integers.
u64 isqrt(u64 n) {
  auto r = static_cast<u64>(std::sqrt(static_cast<double>(n)));
  while (r > 0 && r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

std::vector<u64> odd_primes_up_to(u64 limit) {
  std::vector<u64> primes;
  if (limit < 3) return primes;
  // One flag per number through limit, each indexed by the number itself: a
  // limit the address space cannot index is as far out of reach as the
  // memory for it. The numbers stay 64-bit, as n * n may not fit in size_t.
  if (limit >= std::numeric_limits<std::size_t>::max()) throw std::bad_alloc();
  std::vector<bool> composite(static_cast<std::size_t>(limit) + 1);
  for (u64 n = 3; n <= limit; n += 2) {
    if (composite[static_cast<std::size_t>(n)]) continue;
    primes.push_back(n);
    for (u64 m = n * n; m <= limit; m += 2 * n)
      composite[static_cast<std::size_t>(m)] = true;
  }
  return primes;
}

table_writer::table_writer(std::function<void(std::string_view)> out)
    : out_(std::move(out)), buffer_(buffer_size) {}

void table_writer::put_line(std::string_view text) {
  for (char c : text) put_char(c);
  put_char('\n');
}

void table_writer::finish() {
  put_char('\n');
  flush();
}

void table_writer::put_char(char c) {
  if (used_ == buffer_.size()) flush();
  buffer_[used_++] = c;
}

void table_writer::flush() {
  if (used_ > 0) out_(std::string_view(buffer_.data(), used_));
  used_ = 0;
}

}  // namespace prime_table

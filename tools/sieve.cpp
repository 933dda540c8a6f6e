#include "sieve.h"

#include <cmath>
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
  // limit is far below the reach of a 32-bit size_t.
  std::vector<bool> composite(static_cast<std::size_t>(limit) + 1);
  for (u64 n = 3; n <= limit; n += 2) {
    if (composite[static_cast<std::size_t>(n)]) continue;
    primes.push_back(n);
    for (u64 m = n * n; m <= limit; m += 2 * n) composite[static_cast<std::size_t>(m)] = true;
  }
  return primes;
}

table_writer::table_writer(std::function<void(std::string_view)> out)
    : out_(std::move(out)), buffer_(buffer_size) {}

void table_writer::put_line(std::string_view text) {
  for (char c : text) put_char(c);
  put_char('\n');
}

void table_writer::put_prime(u64 p) {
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

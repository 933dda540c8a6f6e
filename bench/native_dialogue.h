#pragma once

// The part the native yardsticks share: prime_factors' console dialogue and
// its trial division in the same order, on native 64-bit integers, with the
// table left to each program's own loader. Every text is byte for byte the
// program's, so bench/run can compare the outputs.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace native {

inline constexpr std::uint64_t max_n = 1'000'000'000'000'000;  // 10^15
// Digit runs stop growing here. Every value past 10^15 behaves alike: it is at
// least the load limit and never divides an n <= 10^15. Keeping the value
// small also keeps value * 10 + 9 far from wrapping.
inline constexpr std::uint64_t saturated = 10'000'000'000'000'000;  // 10^16

inline constexpr std::string_view prompt_text =
    "Questo programma scompone un numero N nei suoi fattori primi. \n\n"
    "Inserisci il valore di N: ";
// The texts other than the factor line; each is followed by closing_text.
inline constexpr std::string_view out_of_range_text =
    "Il valore di N deve essere compreso tra 1 e 1000000000000000. \n ";
inline constexpr std::string_view missing_table_text =
    "\n Il file numeriPrimi.txt non e'  stato trovato. Creare prima il file "
    "numeriPrimi.txt. ";
inline constexpr std::string_view too_short_text =
    "Nel file numeriPrimi.txt non ci sono abbastanza numeri primi per calcolare i "
    "fattori di ";  // then N
inline constexpr std::string_view too_short_tail =
    ". \n Calcolare piu' numeri primi e poi ripetere l'operazione. \n ";
inline constexpr std::string_view closing_text =
    "Inserire un carattere e premere invio per terminare... ";

constexpr std::uint64_t append_digit(std::uint64_t value, std::uint64_t digit) {
  const std::uint64_t next = value * 10 + digit;
  return next < saturated ? next : saturated;
}

// The longest run of decimal digits at the start of standard input; the
// character after it is consumed too. No digits give 0.
inline std::uint64_t read_number() {
  std::uint64_t value = 0;
  for (;;) {
    const int c = std::getchar();
    if (c < '0' || c > '9') break;  // EOF is negative, so it stops here too
    value = append_digit(value, static_cast<std::uint64_t>(c - '0'));
  }
  return value;
}

// Blocks until the user ends a line (or input ends).
inline void wait_for_line() {
  for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) {
  }
}

// The largest r with r * r <= n; exact for every n <= 10^15.
inline std::uint64_t isqrt(std::uint64_t n) {
  auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
  while (r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

enum class load_result { cannot_read, too_short, reaches_limit };

// The table's rule for the character c that follows a run of digits whose
// value is v: a tab or a line feed ends the field (a value of 2 or more is
// kept; true once it reaches the limit), a carriage return is passed over, and
// any other character counts as the digit 0.
template <class Values>
bool field_ends_at_limit(char c, std::uint64_t& v, std::uint64_t limit, Values& values) {
  if (c == '\t' || c == '\n') {
    if (v >= 2) values.push_back(v);
    if (v >= limit) return true;
    v = 0;
  } else if (c != '\r') {
    v = append_digit(v, 0);
  }
  return false;
}

// Room for every prime below the limit (pi(x) < 1.26 x / ln x), so that the
// usual table never grows its array while it loads. ln x is taken no larger
// than (bits of x - 1) * ln 2, without the maths library.
inline std::size_t table_capacity(std::uint64_t limit) {
  const std::uint64_t x = limit + 16;
  const double ln_x = static_cast<double>(std::bit_width(x) - 1) * 0.6931471805599453;
  return static_cast<std::size_t>(1.26 * static_cast<double>(x) / ln_x) + 16;
}

// Reserves table_capacity(limit) values. The full table takes thousands of
// 4 KiB pages that would each fault when first touched, so where the kernel
// allows it the array's interior is backed by 2 MiB pages. Only a hint:
// without it the results are the same, just slower.
inline void reserve_table(std::uint64_t limit, std::vector<std::uint64_t>& values) {
  values.reserve(table_capacity(limit));
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t huge = std::uintptr_t{1} << 21;
  const auto start = reinterpret_cast<std::uintptr_t>(values.data());
  const std::uintptr_t first = (start + huge - 1) & ~(huge - 1);
  const std::uintptr_t last =
      (start + values.capacity() * sizeof(std::uint64_t)) & ~(huge - 1);
  if (last > first) {
    madvise(reinterpret_cast<char*>(values.data()) + (first - start), last - first,
            MADV_HUGEPAGE);
  }
#endif
}

template <class Text>
void append_number(Text& out, std::uint64_t v) {
  char text[24];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
  out.append(text, end);
}

// Trial division in the factor printer's order: scan the table from its head
// for the first value that divides n, print it, divide, and start again from
// the head; when a whole scan finds nothing, what is left (unless 1) is
// printed bare. The table holds no value below 2: those never divide.
template <class Text, class Values>
void append_factors(Text& out, std::uint64_t n, const Values& values) {
  for (;;) {
    std::uint64_t found = 0;
    for (const std::uint64_t p : values) {
      if (n % p == 0) {
        found = p;
        break;
      }
    }
    if (found == 0) break;
    append_number(out, found);
    out += "  ";
    n /= found;
  }
  if (n != 1) append_number(out, n);
}

inline void write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// Writes text, flushes, and waits for the closing line.
inline int finish(std::string_view text) {
  write(text);
  std::fflush(stdout);
  wait_for_line();
  return 0;
}

// The whole run. load(file name, limit, values) reads the table: the values
// >= 2 in file order up to and including the first one >= limit. Values holds
// them (push_back, and a range to walk); Text gathers the answer (+= of a
// string_view, append(first, last), and a view of it all).
template <class Values = std::vector<std::uint64_t>, class Text = std::string,
          class Loader>
int run_dialogue(Loader load) {
  write(prompt_text);
  std::fflush(stdout);
  const std::uint64_t n = read_number();
  Text out;
  if (n < 1 || n > max_n) {
    out += out_of_range_text;
    out += closing_text;
    return finish(out);
  }

  Values values;
  switch (load("numeriPrimi.txt", isqrt(n) + 1, values)) {
    case load_result::cannot_read:
      out += missing_table_text;
      out += closing_text;
      return finish(out);
    case load_result::too_short:
      out += too_short_text;
      append_number(out, n);
      out += too_short_tail;
      out += closing_text;
      return finish(out);
    case load_result::reaches_limit:
      break;
  }

  out += "I fattori primi di ";
  append_number(out, n);
  out += " sono: ";
  append_factors(out, n, values);
  out += "\n\n";
  out += closing_text;
  return finish(out);
}

}  // namespace native

// native_reference: the yardstick for prime_factors. Same console dialogue,
// same table file, same order of trial divisions, same output byte for byte,
// but with native 64-bit integers, a contiguous array for the table and one
// buffered pass over the file. Its run time is about the best that trial
// division over this table can do, so prime_factors is measured against it.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr std::uint64_t max_n = 1'000'000'000'000'000;  // 10^15
// Digit runs stop growing here. Every value past 10^15 behaves alike: it is at
// least the load limit and never divides an n <= 10^15. Keeping the value
// small also keeps value * 10 + 9 far from wrapping.
constexpr std::uint64_t saturated = 10'000'000'000'000'000;  // 10^16

constexpr std::string_view prompt_text =
    "Questo programma scompone un numero N nei suoi fattori primi. \n\n"
    "Inserisci il valore di N: ";
// The texts other than the factor line; each is followed by closing_text.
constexpr std::string_view out_of_range_text =
    "Il valore di N deve essere compreso tra 1 e 1000000000000000. \n ";
constexpr std::string_view missing_table_text =
    "\n Il file numeriPrimi.txt non e'  stato trovato. Creare prima il file "
    "numeriPrimi.txt. ";
constexpr std::string_view too_short_text =
    "Nel file numeriPrimi.txt non ci sono abbastanza numeri primi per calcolare i "
    "fattori di ";  // then N
constexpr std::string_view too_short_tail =
    ". \n Calcolare piu' numeri primi e poi ripetere l'operazione. \n ";
constexpr std::string_view closing_text =
    "Inserire un carattere e premere invio per terminare... ";

constexpr std::uint64_t append_digit(std::uint64_t value, std::uint64_t digit) {
  const std::uint64_t next = value * 10 + digit;
  return next < saturated ? next : saturated;
}

// The longest run of decimal digits at the start of standard input; the
// character after it is consumed too. No digits give 0.
std::uint64_t read_number() {
  std::uint64_t value = 0;
  for (;;) {
    const int c = std::getchar();
    if (c < '0' || c > '9') break;  // EOF is negative, so it stops here too
    value = append_digit(value, static_cast<std::uint64_t>(c - '0'));
  }
  return value;
}

// Blocks until the user ends a line (or input ends).
void wait_for_line() {
  for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) {
  }
}

// The largest r with r * r <= n; exact for every n <= 10^15.
std::uint64_t isqrt(std::uint64_t n) {
  auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
  while (r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

// The full table takes about 16 MB. Faulting that in 4 KiB pages costs more
// than parsing the file on a virtual machine, so where the kernel allows it
// the array's interior is backed by 2 MiB pages. Only a hint: without it the
// results are the same, just slower.
void ask_for_huge_pages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t huge = std::uintptr_t{1} << 21;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + huge - 1) & ~(huge - 1);
  const std::uintptr_t last = (start + size) & ~(huge - 1);
  if (last > first)
    madvise(static_cast<char*>(data) + (first - start), last - first, MADV_HUGEPAGE);
#endif
}

enum class load_result { cannot_read, too_short, reaches_limit };

struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads the table: line 1 is a header, the other lines hold tab-separated
// decimal fields; CRs are dropped, any other non-digit character is the digit
// 0 and an empty field is 0. Stops after the first value >= limit. Values
// below 2 are not kept: they can never divide, so leaving them out changes
// no output and saves a test per trial.
load_result load_table(const char* file_name, std::uint64_t limit,
                       std::vector<std::uint64_t>& values) {
  const std::unique_ptr<std::FILE, file_closer> file(std::fopen(file_name, "rb"));
  if (!file) return load_result::cannot_read;
  std::setvbuf(file.get(), nullptr, _IONBF, 0);  // we read in big blocks ourselves

  // Room for every prime below the limit (pi(x) < 1.26 x / ln x), so the
  // usual table never reallocates while it loads.
  const double x = static_cast<double>(limit) + 16.0;
  values.reserve(static_cast<std::size_t>(1.26 * x / std::log(x)) + 16);
  ask_for_huge_pages(values.data(), values.capacity() * sizeof(std::uint64_t));

  constexpr std::size_t block_size = std::size_t{1} << 20;
  // One byte more than a block for a sentinel: a non-digit after the data
  // ends the digit loop below without a bounds test per character.
  const auto block = std::make_unique_for_overwrite<char[]>(block_size + 1);
  bool in_header = true;
  std::uint64_t value = 0;
  for (;;) {
    const std::size_t got = std::fread(block.get(), 1, block_size, file.get());
    if (got == 0) break;
    const char* p = block.get();
    const char* const end = p + got;
    block[got] = '\0';
    if (in_header) {
      while (p != end && *p != '\n') ++p;
      if (p == end) continue;
      ++p;
      in_header = false;
    }
    // The field in progress lives in a local while the block is scanned, so
    // the compiler keeps it in a register.
    std::uint64_t v = value;
    for (;;) {
      // A digit run with nothing before it in its field and at most 15 digits
      // cannot pass 10^16, so the common case needs no clamp per digit; any
      // other run is read again with saturation.
      const char* const run = p;
      const std::uint64_t before = v;
      for (unsigned digit; (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10;
           ++p) {
        v = v * 10 + digit;  // unsigned: a long run wraps harmlessly, then is redone
      }
      if (p - run > 15 || before != 0) [[unlikely]] {
        v = before;
        for (const char* q = run; q != p; ++q) {
          v = append_digit(v, static_cast<unsigned char>(*q) - unsigned{'0'});
        }
      }
      if (p == end) break;  // the sentinel: the field goes on in the next block
      const char c = *p++;
      if (c == '\t' || c == '\n') {
        if (v >= 2) values.push_back(v);
        if (v >= limit) return load_result::reaches_limit;
        v = 0;
      } else if (c != '\r') {
        v = append_digit(v, 0);
      }
    }
    value = v;
  }
  if (std::ferror(file.get()) != 0) return load_result::cannot_read;
  // The end of the file ends the last field.
  if (!in_header && value >= limit) {
    values.push_back(value);
    return load_result::reaches_limit;
  }
  return load_result::too_short;
}

void append_number(std::string& out, std::uint64_t v) {
  char text[24];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
  out.append(text, end);
}

// Trial division in the factor printer's order: scan the table from its head
// for the first value that divides n, print it, divide, and start again from
// the head; when a whole scan finds nothing, what is left (unless 1) is
// printed bare.
void append_factors(std::string& out, std::uint64_t n,
                    const std::vector<std::uint64_t>& values) {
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

void write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// Writes text, flushes, and waits for the closing line.
int finish(std::string_view text) {
  write(text);
  std::fflush(stdout);
  wait_for_line();
  return 0;
}

}  // namespace

int main() {
  write(prompt_text);
  std::fflush(stdout);
  const std::uint64_t n = read_number();
  std::string out;
  if (n < 1 || n > max_n) {
    out = out_of_range_text;
    out += closing_text;
    return finish(out);
  }

  std::vector<std::uint64_t> values;
  switch (load_table("numeriPrimi.txt", isqrt(n) + 1, values)) {
    case load_result::cannot_read:
      out = missing_table_text;
      out += closing_text;
      return finish(out);
    case load_result::too_short:
      out = too_short_text;
      append_number(out, n);
      out += too_short_tail;
      out += closing_text;
      return finish(out);
    case load_result::reaches_limit:
      break;
  }

  out = "I fattori primi di ";
  append_number(out, n);
  out += " sono: ";
  append_factors(out, n, values);
  out += "\n\n";
  out += closing_text;
  return finish(out);
}

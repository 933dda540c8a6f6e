// make_prime_table writes numeriPrimi.txt, the prime table prime_factors reads
// (its layout is in sieve.h). The table replaces an existing one whole, by way
// of a temporary file beside it (replace_whole.h).
//
// Exit status: 0 done, 1 input/output failure, 2 bad arguments.

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "arguments.h"
#include "replace_whole.h"
#include "sieve.h"
#include "tool_error.h"

namespace {

using namespace prime_table;

void write_table(const options& opts) {
  replacement_file file(opts.output);
  table_writer out([&file](std::string_view chunk) { file.write(chunk); });
  out.put_line("Numeri primi per scomporre ogni N fino a " + std::to_string(opts.max_n));
  for_each_prime_through_first_at_least(isqrt(opts.max_n) + 1,
                                        [&](u64 p) { out.put_prime(p); });
  out.finish();
  file.commit();
}

void print(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    fail(exit_io_failure, "cannot write to standard output");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // What the tool is doing, for the message when memory runs out: a fixed
  // text, since making any other would need memory too.
  const char* doing = "reading its arguments";
  try {
    const options opts = parse_arguments(argc, argv);
    if (opts.help) {
      print(help_text());
    } else if (opts.version) {
      print(version_line());
    } else {
      remove_temporary_file_on_interrupt();
      doing =
          "sieving the primes and writing the table (an existing table is left as it "
          "was)";
      write_table(opts);
    }
    return 0;
  } catch (const tool_error& error) {
    std::fprintf(stderr, "make_prime_table: %s\n", error.message.c_str());
    return error.exit_status;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "make_prime_table: out of memory while %s\n", doing);
    return exit_io_failure;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_prime_table: %s\n", error.what());
    return exit_io_failure;
  }
}

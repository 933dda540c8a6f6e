// The whole dialogue in-process: the input is split into standard input and a
// table file, and what run_dialogue writes is compared with the texts an
// independent model of the program expects. Each run ends as the page's do,
// with release_dialogue_memory: run here millions of times, the lists the
// dialogue keeps would otherwise grow without bound. (The list itself is
// fuzz_table's.)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "byte_source.h"
#include "dialogue.h"
#include "dialogue_texts.h"
#include "int64_reference.h"
#include "table_model.h"
#include "temp_table.h"

namespace {

// Tables beyond this are not run: they only make the trial division slower.
constexpr std::size_t largest_table = 2048;

std::string model(std::string_view input, std::string_view file) {
  // N: the run of digits at the very start.
  std::int64_t n = 0;
  for (std::size_t i = 0; i < input.size() && input[i] >= '0' && input[i] <= '9'; ++i) {
    n = table_model::append(n, input[i] - '0');
  }
  if (n < 1 || n > 1000000000000000) return dialogue_texts::range_text;
  const std::int64_t limit = int64_reference::isqrt(n) + 1;
  const table_model::reading table =
      table_model::read(file, {0, static_cast<std::int32_t>(limit)});
  const std::string n_text = std::to_string(n);
  return table.reaches ? dialogue_texts::factors_text(
                             n_text, int64_reference::printed_factors(n, table.values))
                       : dialogue_texts::too_short_text(n_text);
}

[[noreturn]] void fail(const char* what, const std::string& got,
                       const std::string& want) {
  std::fprintf(stderr, "fuzz_dialogue: %s\n--- got:\n%s\n--- expected:\n%s\n", what,
               got.c_str(), want.c_str());
  std::abort();
}

const temp_table table("fuzz_dialogue");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  byte_source in(data, size);
  const std::size_t input_size = in.byte() % 64;
  std::string_view rest = in.rest();
  const std::string_view input = rest.substr(0, input_size);
  const std::string_view file = rest.substr(input.size());
  if (file.size() > largest_table) return -1;

  std::istringstream console_in{std::string(input)};
  std::ostringstream console_out;
  const int status = run_dialogue(console_in, console_out, table.write(file));
  release_dialogue_memory();
  const std::string want = model(input, file);
  if (status != 0) fail("exit status not 0", std::to_string(status), "0");
  if (console_out.str() != want) fail("output differs", console_out.str(), want);
  return 0;
}

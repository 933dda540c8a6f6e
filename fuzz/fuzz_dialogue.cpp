// The whole dialogue in-process: the input is split into standard input and a
// table file, and what run_dialogue writes is compared with the texts an
// independent model of the program expects.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "byte_source.h"
#include "dialogue.h"
#include "dialogue_texts.h"
#include "int64_reference.h"
#include "list_el.h"
#include "table_model.h"
#include "temp_table.h"

namespace {

// Tables beyond this are not run: they only make the trial division slower.
constexpr std::size_t largest_table = 2048;

struct expected {
  std::string text;
  bool loads = false;  // the table was read
  table_model::reading table;
};

expected model(std::string_view input, std::string_view file) {
  expected e;
  // N: the run of digits at the very start.
  std::int64_t n = 0;
  for (std::size_t i = 0; i < input.size() && input[i] >= '0' && input[i] <= '9'; ++i) {
    n = table_model::append(n, input[i] - '0');
  }
  if (n < 1 || n > 1000000000000000) {
    e.text = dialogue_texts::range_text;
    return e;
  }
  const std::int64_t limit = int64_reference::isqrt(n) + 1;
  e.loads = true;
  e.table = table_model::read(file, {0, static_cast<std::int32_t>(limit)});
  const std::string n_text = std::to_string(n);
  e.text = e.table.reaches
               ? dialogue_texts::factors_text(
                     n_text, int64_reference::printed_factors(n, e.table.values))
               : dialogue_texts::too_short_text(n_text);
  return e;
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

  // run_dialogue keeps its list to the end of the program, as the program
  // needs; run here millions of times, that would grow without bound. The
  // element allocator hands out the slot freed last first, and keeps its
  // slots allocated, so the slot of an element deleted just before the run is
  // where the list's head will be.
  auto* const probe = new list_el{};
  void* const head_slot = probe;
  delete probe;

  std::istringstream console_in{std::string(input)};
  std::ostringstream console_out;
  const int status = run_dialogue(console_in, console_out, table.write(file));
  const expected want = model(input, file);
  if (status != 0) fail("exit status not 0", std::to_string(status), "0");
  if (console_out.str() != want.text)
    fail("output differs", console_out.str(), want.text);

  if (want.loads) {
    // The list: the values read, and after a table too short one more
    // element, not yet filled.
    const std::vector<std::int64_t>& values = want.table.values;
    auto* e = std::launder(static_cast<list_el*>(head_slot));
    std::size_t i = 0;
    for (; e != nullptr && i <= values.size(); ++i) {
      if (want.table.reaches &&
          (i == values.size() ||
           std::int64_t{e->value.hi} * table_model::base + e->value.lo != values[i])) {
        fail("the dialogue's list differs from the table", std::to_string(i), "");
      }
      list_el* next = e->next;
      delete e;
      e = next;
    }
    if (want.table.reaches && i != values.size()) {
      fail("the dialogue's list is shorter than the table", std::to_string(i), "");
    }
  }
  return 0;
}

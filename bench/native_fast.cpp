// native_fast: native_reference's dialogue and trial order on native 64-bit
// integers, with the table read as fast as we know how here: small blocks
// read straight into our buffer, each field of up to eight digits taken as
// one 64-bit word, the values in one array. Output byte for byte that of
// prime_factors; bench/run compares it every round.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "native_dialogue.h"
#include "native_table.h"
#include "table_blocks.h"

namespace {

using namespace native;

// The table read as the loader reads it (table_blocks.h), not mapped: on the
// virtual machines this runs on each page mapped costs a trip to the
// hypervisor (docs/performance.md has the figures).
load_result load_table(const char* file_name, std::uint64_t limit,
                       std::vector<std::uint64_t>& values) {
  const std::unique_ptr<std::FILE, file_closer> file(std::fopen(file_name, "rb"));
  if (!file) return load_result::cannot_read;
  std::setvbuf(file.get(), nullptr, _IONBF, 0);  // we read in big blocks ourselves
  table_blocks blocks(file.get());
  reserve_table(limit, values);
  return parse_table(blocks, limit, values);
}

}  // namespace

int main() {
  return native::run_dialogue(load_table);
}

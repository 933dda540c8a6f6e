#pragma once

// Runs a program as a child process, the way a user would from a console: in
// a working folder of its own, with a given standard input, its standard
// output and standard error captured apart. The same on POSIX systems and on
// Windows, and for a WebAssembly build under Node; each system's half is in
// run_program_posix.inc, run_program_windows.inc and run_program_node.inc.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

enum class input_kind {
  text,          // the bytes of run_request::input
  empty_device,  // /dev/null, or NUL on Windows
  closed,        // no standard input at all
};

struct run_request {
  std::filesystem::path program{};
  std::vector<std::string> args{};  // after the program's name
  std::filesystem::path folder{};   // the working folder
  std::string input{};              // standard input, for input_kind::text
  input_kind input_as = input_kind::text;
  // POSIX only: RLIMIT_FSIZE for the child, to make its writes fail part way
  // (SIGXFSZ ignored, so that a write past it fails with EFBIG).
  std::optional<std::uint64_t> file_size_limit{};
  // POSIX only: RLIMIT_AS for the child, to make its allocations fail once
  // its address space reaches the limit. Not under Node, where a WebAssembly
  // program's memory has the bound it was linked with.
  std::optional<std::uint64_t> address_space_limit{};
  // A launcher the program runs under, with its arguments before the
  // program's path (fiu-run and its options, say); none when empty.
  std::vector<std::string> launcher{};
};

struct run_result {
  int exit_status = -1;  // -1: ended by a signal, a crash or the time limit
  std::string out;
  std::string err;
};

// Runs the program and waits for it, at most two minutes; a program still
// running then is killed. The captured output lives outside `folder`, so the
// folder holds only what the program itself leaves there. Throws
// std::runtime_error if the program cannot be started at all.
run_result run_program(const run_request& request);

// Text as a program writes it to the console: standard output and standard
// error are in text mode on Windows, where every line feed goes out as CR LF.
std::string console_text(std::string_view text);

// The id of the running process, for names that must not clash between
// test programs running at once.
unsigned long process_id();

}  // namespace test_support

#include "run_program.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace test_support {
namespace {

namespace fs = std::filesystem;

constexpr auto time_limit = std::chrono::minutes(2);

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_all(const fs::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

// The files that carry the child's standard streams, in a folder of their own
// under the system's temporary folder, removed with the object.
class stream_files {
 public:
  stream_files() {
    static std::atomic<int> count{0};
    folder_ = fs::temp_directory_path() / ("run_program_" + std::to_string(process_id()) +
                                           "_" + std::to_string(count++));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  ~stream_files() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  stream_files(const stream_files&) = delete;
  stream_files& operator=(const stream_files&) = delete;

  fs::path in() const { return folder_ / "in"; }
  fs::path out() const { return folder_ / "out"; }
  fs::path err() const { return folder_ / "err"; }

 private:
  fs::path folder_;
};

// A cross build's programs run under the emulator that runs the tests
// (qemu-user, or Node for WebAssembly), its command given as PROGRAM_EMULATOR
// with | between words; a native build's run as they are.
std::vector<std::string> emulator_words() {
  std::vector<std::string> words;
#if defined(PROGRAM_EMULATOR)
  std::string_view rest = PROGRAM_EMULATOR;
  while (!rest.empty()) {
    const std::size_t bar = std::min(rest.find('|'), rest.size());
    words.emplace_back(rest.substr(0, bar));
    rest.remove_prefix(std::min(bar + 1, rest.size()));
  }
#endif
  return words;
}

}  // namespace
}  // namespace test_support

// Each system's half: process_id, console_line_end and start_and_wait, which
// starts the program with its streams on the given files and returns its exit
// status.
#if defined(_WIN32)
#include "run_program_windows.inc"
#elif defined(__EMSCRIPTEN__)
#include "run_program_node.inc"
#else
#include "run_program_posix.inc"
#endif

namespace test_support {

run_result run_program(const run_request& request) {
  const stream_files files;
  if (request.input_as == input_kind::text) write_all(files.in(), request.input);
  // The emulator's words, then the launcher's, then the program's path and
  // its arguments.
  std::vector<std::string> launcher = emulator_words();
  launcher.insert(launcher.end(), request.launcher.begin(), request.launcher.end());
  run_request launched = request;
  if (!launcher.empty()) {
    launched.program = launcher.front();
    launched.args.assign(launcher.begin() + 1, launcher.end());
    launched.args.push_back(fs::absolute(request.program).string());
    launched.args.insert(launched.args.end(), request.args.begin(), request.args.end());
  }
  run_result result;
  result.exit_status = start_and_wait(launched, files.in(), files.out(), files.err());
  result.out = read_all(files.out());
  result.err = read_all(files.err());
  return result;
}

}  // namespace test_support

namespace test_support {

std::string console_text(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += console_line_end;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace test_support

// make_prime_table writes numeriPrimi.txt, the prime table prime_factors reads.
//
// Layout: one header line, then the primes in ascending order from 2, ten to a
// line, separated by horizontal tabs, every line (the last one too) ended by a
// line feed. To split any N up to max_n, prime_factors reads primes up to the
// first one not below isqrt(max_n) + 1, so that is exactly where the table ends.
//
// The table is written to a temporary file beside the target and renamed into
// place only once it is complete and on disk, so an existing table is either
// left as it was or replaced whole.
//
// Exit status: 0 done, 1 input/output failure, 2 bad arguments.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using u64 = std::uint64_t;

constexpr u64 largest_supported_n = 1'000'000'000'000'000;
constexpr std::string_view default_output = "numeriPrimi.txt";

constexpr int exit_io_failure = 1;
constexpr int exit_bad_arguments = 2;

struct tool_error {
  int exit_status;
  std::string message;
};

[[noreturn]] void fail(int exit_status, std::string message) {
  throw tool_error{exit_status, std::move(message)};
}

// Quotes a user-supplied string for a message, replacing control characters so
// that the message stays on one line.
std::string quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += (byte < 0x20 || byte == 0x7f) ? '?' : c;
  }
  out += '\'';
  return out;
}

// Exact floor(sqrt(n)): the floating-point estimate is off by at most one
// here, and the two loops correct it in integers.
u64 isqrt(u64 n) {
  auto r = static_cast<u64>(std::sqrt(static_cast<double>(n)));
  while (r > 0 && r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

// ---------------------------------------------------------------------------
// Arguments

struct options {
  u64 max_n = largest_supported_n;
  std::string output{default_output};
  bool help = false;
};

void print_help() {
  std::fputs(
      "Usage: make_prime_table [--max-n N] [--output PATH]\n"
      "\n"
      "Writes the prime table that prime_factors reads: a header line, then the\n"
      "primes from 2 in ascending order, ten to a line, separated by tabs.\n"
      "\n"
      "  --max-n N      the largest number the table must serve, from 1 to\n"
      "                 1000000000000000 (the default). The table holds every prime\n"
      "                 up to and including the first prime >= isqrt(N) + 1.\n"
      "  --output PATH  the file to write (default: numeriPrimi.txt in the current\n"
      "                 folder). It is written beside PATH under a temporary name and\n"
      "                 renamed into place when complete.\n"
      "  --help         show this help and exit.\n"
      "\n"
      "Exit status: 0 done, 1 input/output failure, 2 bad arguments.\n",
      stdout);
}

u64 parse_max_n(std::string_view text) {
  if (text.empty())
    fail(exit_bad_arguments, "--max-n needs a number, got an empty value");
  const bool all_digits =
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!all_digits) {
    fail(exit_bad_arguments,
         "--max-n needs a whole number written in decimal digits, got " + quoted(text));
  }
  u64 value = 0;
  for (char c : text) {
    value = value * 10 + static_cast<u64>(c - '0');
    // Stop before the next step could overflow.
    if (value > largest_supported_n) {
      fail(exit_bad_arguments,
           "--max-n " + quoted(text) + " is too large: the limit is 1000000000000000");
    }
  }
  if (value == 0)
    fail(exit_bad_arguments, "--max-n must be at least 1, got " + quoted(text));
  return value;
}

options parse_arguments(int argc, char** argv) {
  options result;
  bool seen_max_n = false;
  bool seen_output = false;

  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      result.help = true;
      return result;
    }

    // Both "--name value" and "--name=value".
    auto option_value = [&](std::string_view name, bool& seen, std::string_view& found) {
      if (arg != name && !(arg.starts_with(name) && arg.size() > name.size() &&
                           arg[name.size()] == '=')) {
        return false;
      }
      if (seen) fail(exit_bad_arguments, std::string(name) + " is given more than once");
      seen = true;
      if (arg.size() > name.size()) {
        found = arg.substr(name.size() + 1);
      } else if (i + 1 < argc) {
        found = argv[++i];
      } else {
        fail(exit_bad_arguments, std::string(name) + " needs a value");
      }
      return true;
    };

    std::string_view value;
    if (option_value("--max-n", seen_max_n, value)) {
      result.max_n = parse_max_n(value);
    } else if (option_value("--output", seen_output, value)) {
      if (value.empty())
        fail(exit_bad_arguments, "--output needs a path, got an empty value");
      result.output = value;
    } else if (arg.starts_with("-")) {
      fail(exit_bad_arguments, "unknown option " + quoted(arg) + " (try --help)");
    } else {
      fail(exit_bad_arguments, "unexpected argument " + quoted(arg) + " (try --help)");
    }
  }
  return result;
}

// ---------------------------------------------------------------------------
// Temporary file beside the target

// Path of the temporary file still to be removed if a signal ends the run.
std::atomic<const char*> pending_temp_path{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

void remove_temp_and_reraise(int signal_number) {
  if (const char* path = pending_temp_path.load()) unlink(path);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP};

void install_cleanup_handlers() {
  struct sigaction action {};
  action.sa_handler = remove_temp_and_reraise;
  sigemptyset(&action.sa_mask);
  for (int s : cleanup_signals) sigaction(s, &action, nullptr);
}

// Holds back the cleanup signals while the temporary file appears or
// disappears, so the handler never misses it nor unlinks a stranger's file.
class signals_held {
 public:
  signals_held() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : cleanup_signals) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~signals_held() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  signals_held(const signals_held&) = delete;
  signals_held& operator=(const signals_held&) = delete;

 private:
  sigset_t previous_;
};

class temp_file {
 public:
  explicit temp_file(const std::string& target) : target_(target) {
    // A rename over a folder or a device would fail late or replace the node.
    struct stat info {};
    if (stat(target.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) {
        fail(exit_bad_arguments, "--output " + quoted(target) + " is a folder");
      }
      if (!S_ISREG(info.st_mode)) {
        fail(exit_bad_arguments, "--output " + quoted(target) + " is not a regular file");
      }
    }

    path_ = target + ".tmpXXXXXX";
    signals_held held;
    fd_ = mkstemp(path_.data());
    if (fd_ < 0) {
      const int error = errno;
      const bool bad_folder = error == ENOENT || error == ENOTDIR || error == EACCES ||
                              error == EPERM || error == EROFS || error == ENAMETOOLONG ||
                              error == ELOOP;
      fail(bad_folder ? exit_bad_arguments : exit_io_failure,
           "cannot create a file in the folder of " + quoted(target) + ": " +
               std::strerror(error));
    }
    pending_temp_path.store(path_.c_str());
  }

  ~temp_file() {
    if (fd_ >= 0) close(fd_);
    if (!committed_) {
      signals_held held;
      unlink(path_.c_str());
      pending_temp_path.store(nullptr);
    }
  }

  temp_file(const temp_file&) = delete;
  temp_file& operator=(const temp_file&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Gives the file the usual permissions, puts it on disk and renames it over
  // the target. Throws, leaving the target untouched, if any step fails.
  void commit() {
    // mkstemp creates 0600; a table is as readable as any other new file.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd_, 0666 & ~mask) != 0) fail_io("cannot set the permissions of");
    if (fsync(fd_) != 0) fail_io("cannot flush");
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) fail_io("cannot close");

    signals_held held;
    if (rename(path_.c_str(), target_.c_str()) != 0) {
      const int error = errno;
      fail(exit_io_failure, "cannot rename " + quoted(path_) + " to " + quoted(target_) +
                                ": " + std::strerror(error));
    }
    committed_ = true;
    pending_temp_path.store(nullptr);
  }

  // Reports the failed system call whose errno is still current.
  [[noreturn]] void fail_io(std::string_view what) const {
    const int error = errno;
    fail(exit_io_failure,
         std::string(what) + " " + quoted(path_) + ": " + std::strerror(error));
  }

 private:
  std::string target_;
  std::string path_;
  int fd_ = -1;
  bool committed_ = false;
};

// ---------------------------------------------------------------------------
// Output

// Formats the table into a large buffer and hands it to write() in big
// chunks; stdio and iostreams would cost more than the sieve itself.
class table_writer {
 public:
  explicit table_writer(const temp_file& file) : file_(file), buffer_(buffer_size) {}

  void put_line(std::string_view text) {
    for (char c : text) put_char(c);
    put_char('\n');
  }

  void put_prime(u64 p) {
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

  // Ends the last line and writes out whatever is still buffered.
  void finish() {
    put_char('\n');
    flush();
  }

 private:
  static constexpr std::size_t buffer_size = std::size_t{1} << 20;
  static constexpr std::size_t max_entry_size = 2 + 20;  // separators + digits
  static constexpr int values_per_line = 10;

  void put_char(char c) {
    if (used_ == buffer_.size()) flush();
    buffer_[used_++] = c;
  }

  void flush() {
    const char* data = buffer_.data();
    std::size_t left = used_;
    while (left > 0) {
      const ssize_t written = write(file_.fd(), data, left);
      if (written < 0) {
        if (errno == EINTR) continue;
        file_.fail_io("cannot write");
      }
      data += written;
      left -= static_cast<std::size_t>(written);
    }
    used_ = 0;
  }

  const temp_file& file_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  int column_ = 0;
};

// ---------------------------------------------------------------------------
// Sieve

// Odd primes up to and including limit, by a plain sieve of Eratosthenes.
std::vector<u64> odd_primes_up_to(u64 limit) {
  std::vector<u64> primes;
  if (limit < 3) return primes;
  std::vector<bool> composite(limit + 1);
  for (u64 n = 3; n <= limit; n += 2) {
    if (composite[n]) continue;
    primes.push_back(n);
    for (u64 m = n * n; m <= limit; m += 2 * n) composite[m] = true;
  }
  return primes;
}

// Calls emit(p) for every prime p in ascending order, up to and including the
// first prime >= target.
//
// Segmented sieve over odd numbers: each segment is one byte per odd number
// and small enough to stay in the L1/L2 cache while it is crossed off.
template <typename Emit>
void for_each_prime_through_first_at_least(u64 target, Emit&& emit) {
  emit(u64{2});
  if (target <= 2) return;

  // By Bertrand's postulate the last prime written is below 2 * target, so
  // every number the sieve must judge has its smallest factor among these.
  const std::vector<u64> base_primes = odd_primes_up_to(isqrt(2 * target) + 1);

  constexpr std::size_t segment_odds = std::size_t{32} * 1024;
  std::vector<unsigned char> composite(segment_odds);

  // Entry i of a segment stands for low + 2 * i.
  for (u64 low = 3;; low += 2 * segment_odds) {
    const u64 high = low + 2 * (segment_odds - 1);
    std::fill(composite.begin(), composite.end(), 0);
    for (const u64 p : base_primes) {
      if (p * p > high) break;
      // First odd multiple of p in the segment; smaller multiples of p all
      // have a smaller factor that crosses them off.
      u64 first = p * p;
      if (first < low) {
        first = (low + p - 1) / p * p;
        if (first % 2 == 0) first += p;
      }
      for (u64 i = (first - low) / 2; i < segment_odds; i += p) composite[i] = 1;
    }
    for (std::size_t i = 0; i < segment_odds; ++i) {
      if (composite[i]) continue;
      const u64 prime = low + 2 * i;
      emit(prime);
      if (prime >= target) return;
    }
  }
}

void write_table(const options& opts) {
  const u64 target = isqrt(opts.max_n) + 1;

  temp_file file(opts.output);
  table_writer out(file);
  out.put_line("Numeri primi per scomporre ogni N fino a " + std::to_string(opts.max_n));
  for_each_prime_through_first_at_least(target, [&](u64 p) { out.put_prime(p); });
  out.finish();
  file.commit();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const options opts = parse_arguments(argc, argv);
    if (opts.help) {
      print_help();
      if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        fail(exit_io_failure, "cannot write the help text to standard output");
      }
      return 0;
    }
    install_cleanup_handlers();
    write_table(opts);
    return 0;
  } catch (const tool_error& error) {
    std::fprintf(stderr, "make_prime_table: %s\n", error.message.c_str());
    return error.exit_status;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_prime_table: %s\n", error.what());
    return exit_io_failure;
  }
}

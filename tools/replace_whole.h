#pragma once

// A file that replaces its target whole, on POSIX systems and on Windows alike.
//
// The new content is written under a temporary name beside the target (the
// target's name followed by ".tmp" and a few random characters), put on disk,
// and only then renamed over the target. An existing target is therefore
// either left exactly as it was or replaced by the complete new content, even
// if the program stops part way. The temporary file is removed when the
// replacement is abandoned: destroyed uncommitted, or cut short by an
// interrupt once remove_temporary_file_on_interrupt has run.
//
// Failures are thrown as tool_error: exit_bad_arguments when the target is a
// folder or not a regular file, or when its folder is missing or not
// writable; exit_io_failure for every other failure of the system.

#include <cstdint>
#include <string>
#include <string_view>

namespace prime_table {

class replacement_file {
 public:
  // Checks the target and creates the temporary file.
  explicit replacement_file(std::string target);
  // Removes the temporary file unless commit succeeded.
  ~replacement_file();
  replacement_file(const replacement_file&) = delete;
  replacement_file& operator=(const replacement_file&) = delete;

  // Appends all of bytes to the temporary file.
  void write(std::string_view bytes);

  // Flushes the temporary file to disk, closes it and renames it over the
  // target. The file gets the access a new file gets: 0666 less the umask on
  // POSIX systems, the folder's inherited permissions on Windows. If any step
  // fails the target is left as it was.
  void commit();

  const std::string& temporary_path() const { return path_; }

 private:
  // Reports the failed system call whose error is still current.
  [[noreturn]] void fail_io(std::string_view what) const;
  void close_quietly() noexcept;
  void remove_temporary() noexcept;

  std::string target_;
  std::string path_;
  std::intptr_t handle_ = -1;  // a file descriptor, or a Windows HANDLE
  bool committed_ = false;
};

// From here on an interrupt (SIGINT, SIGTERM or SIGHUP; on Windows Ctrl-C,
// Ctrl-Break or closing the console) removes the temporary file of a
// replacement still under way, then ends the program as it would have.
void remove_temporary_file_on_interrupt();

}  // namespace prime_table

#include "replace_whole.h"

#include <atomic>
#include <random>
#include <utility>

#include "tool_error.h"

namespace prime_table {
namespace {

// Path of the temporary file still to be removed if an interrupt ends the run.
// The interrupt handler reads it; the temporary file appears and disappears
// only while interrupts are held (native::interrupts_held), so the handler
// never misses it nor removes a stranger's file.
std::atomic<const char*> pending_temporary_path{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

// What stands at a target's path.
enum class node { none_or_file, folder, other };

}  // namespace
}  // namespace prime_table

// Each system's primitives, in prime_table::(anonymous)::native: the error
// code of the last failed call, its text and kind; what stands at a path;
// creating a new file, writing to it, putting it on disk, closing it,
// renaming it over another and removing it; holding interrupts back, and the
// handler that removes the pending temporary file.
#if defined(_WIN32)
#include "replace_whole_windows.inc"
#else
#include "replace_whole_posix.inc"
#endif

namespace prime_table {

void remove_temporary_file_on_interrupt() {
  native::remove_pending_on_interrupt();
}

replacement_file::replacement_file(std::string target) : target_(std::move(target)) {
  // A rename over a folder or a device would fail late or replace the node.
  switch (native::node_at(target_)) {
    case node::folder:
      fail(exit_bad_arguments, "--output " + quoted(target_) + " is a folder");
    case node::other:
      fail(exit_bad_arguments, "--output " + quoted(target_) + " is not a regular file");
    case node::none_or_file:
      break;
  }

  // A fresh name each try; creating fails rather than open a file that is
  // already there.
  std::random_device seed;
  std::mt19937 names(seed());
  constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  native::error_code error{};
  for (int attempt = 0; attempt < 100 && handle_ == native::no_file; ++attempt) {
    path_ = target_ + ".tmp";
    for (int i = 0; i < 6; ++i) path_ += letters[names() % (sizeof letters - 1)];
    native::interrupts_held held;
    handle_ = native::create_new(path_);
    if (handle_ == native::no_file) {
      error = native::last_error();
      if (!native::already_exists(error)) break;
      continue;
    }
    pending_temporary_path.store(path_.c_str());
  }
  if (handle_ == native::no_file) {
    fail(native::is_bad_folder(error) ? exit_bad_arguments : exit_io_failure,
         "cannot create a file in the folder of " + quoted(target_) + ": " +
             native::message(error));
  }
}

replacement_file::~replacement_file() {
  close_quietly();
  if (!committed_) remove_temporary();
}

void replacement_file::write(std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    std::size_t written = 0;
    if (!native::write_some(handle_, data, left, written)) fail_io("cannot write");
    data += written;
    left -= written;
  }
}

void replacement_file::commit() {
  if (!native::flush_to_disk(handle_)) fail_io("cannot flush");
  if (!native::close_file(std::exchange(handle_, native::no_file))) fail_io("cannot close");

  native::interrupts_held held;
  if (!native::rename_over(path_, target_)) {
    const native::error_code error = native::last_error();
    fail(exit_io_failure, "cannot rename " + quoted(path_) + " to " + quoted(target_) +
                              ": " + native::message(error));
  }
  committed_ = true;
  pending_temporary_path.store(nullptr);
}

void replacement_file::fail_io(std::string_view what) const {
  const native::error_code error = native::last_error();
  fail(exit_io_failure, std::string(what) + " " + quoted(path_) + ": " + native::message(error));
}

void replacement_file::close_quietly() noexcept {
  if (handle_ != native::no_file) native::close_file(handle_);
  handle_ = native::no_file;
}

void replacement_file::remove_temporary() noexcept {
  if (path_.empty()) return;
  native::interrupts_held held;
  native::remove_file(path_);
  pending_temporary_path.store(nullptr);
}

}  // namespace prime_table

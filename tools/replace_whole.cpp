#include "replace_whole.h"

#include <atomic>

#include "tool_error.h"

namespace prime_table {
namespace {

// Path of the temporary file still to be removed if an interrupt ends the run.
// The interrupt handler reads it; each platform's half keeps the handler from
// seeing a file appear or disappear half way.
std::atomic<const char*> pending_temporary_path{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

}  // namespace
}  // namespace prime_table

// Each system's half: creating, writing, flushing and renaming the file, its
// errors, and the interrupt handler.
#if defined(_WIN32)
#include "replace_whole_windows.inc"
#else
#include "replace_whole_posix.inc"
#endif

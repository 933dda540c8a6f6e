#pragma once

// Every operator new of the test program, counted, and made to fail on cue:
// the k-th allocation after arm(k) throws std::bad_alloc (or gives nullptr,
// for the nothrow forms), as a machine out of memory would. Disarmed, the
// allocator only counts.

#include <cstdint>

namespace failing_allocator {

// Counts from 0 again; the k-th allocation from now fails (k >= 1), or none
// when k is 0.
void arm(std::uint64_t k);
// Allocations since the last arm, the failed one included.
std::uint64_t count();
// Whether the allocation that arm asked for has failed.
bool fired();

}  // namespace failing_allocator

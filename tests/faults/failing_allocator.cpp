/*
 * Replaces the global allocation operators so that one chosen request fails and the rest are
 * served by malloc. Arming sets the request to fail and restarts the count; every operator new
 * then passes through one of two helpers, which consult the shared counter before touching malloc.
 * The throwing forms turn a null result into std::bad_alloc, while the nothrow forms return it.
 * Plain and aligned blocks have different layouts, so each must be released by its matching
 * delete.
 */
#include "failing_allocator.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace failing_allocator {
namespace {

// The program is single-threaded while armed; the gtest runner allocates only
// while the counter is of no interest.
std::uint64_t allocations = 0;
// Counting starts at 1, so 0 makes no request fail.
std::uint64_t fail_at = 0;
bool failed = false;

// Failed requests are counted too. With fail_at 3, the third call fails and the fourth succeeds
// again.
bool next_fails() {
  ++allocations;
  if (allocations != fail_at) return false;
  failed = true;
  return true;
}

void* plain(std::size_t size) {
  if (next_fails()) return nullptr;
  // malloc(0) may return null, which would look like a failure.
  return std::malloc(size == 0 ? 1 : size);
}

// Aligned blocks from malloc, with the pointer malloc gave stored just below
// the aligned one: the same on every C library, Windows' included.
void* aligned(std::size_t size, std::align_val_t alignment) {
  if (next_fails()) return nullptr;
  const auto align = static_cast<std::size_t>(alignment);
  void* raw = std::malloc(size + align + sizeof(void*));
  // A real shortage also gives null, but leaves failed unset.
  if (raw == nullptr) return nullptr;
  char* const start = static_cast<char*>(raw) + sizeof(void*);
  // Rounds start up to a multiple of align: for align 64 and start 200, the padding is (64 - 8) %
  // 64 = 56, giving 256. The outer remainder makes it 0 when start is already aligned.
  char* const at =
      start + (align - reinterpret_cast<std::uintptr_t>(start) % align) % align;
  // memcpy because this slot need not be aligned for a pointer.
  std::memcpy(at - sizeof(void*), &raw, sizeof raw);
  return at;
}

void aligned_free(void* p) {
  if (p == nullptr) return;
  void* raw = nullptr;
  std::memcpy(&raw, static_cast<char*>(p) - sizeof(void*), sizeof raw);
  std::free(raw);
}

}  // namespace

// Also clears the results, so count and fired must be read before disarming with 0.
void arm(std::uint64_t k) {
  allocations = 0;
  fail_at = k;
  failed = false;
}

std::uint64_t count() {
  return allocations;
}

bool fired() {
  return failed;
}

}  // namespace failing_allocator

// The replaceable allocation functions, every form, so that nothing reaches
// the library's own.
void* operator new(std::size_t size) {
  if (void* p = failing_allocator::plain(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  // Forwarding counts an array request once.
  return ::operator new(size);
}
void* operator new(std::size_t size,
                   [[maybe_unused]] const std::nothrow_t& tag) noexcept {
  return failing_allocator::plain(size);
}
void* operator new[](std::size_t size,
                     [[maybe_unused]] const std::nothrow_t& tag) noexcept {
  return failing_allocator::plain(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* p = failing_allocator::aligned(size, alignment)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return ::operator new(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment,
                   [[maybe_unused]] const std::nothrow_t& tag) noexcept {
  return failing_allocator::aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     [[maybe_unused]] const std::nothrow_t& tag) noexcept {
  return failing_allocator::aligned(size, alignment);
}

void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, [[maybe_unused]] std::size_t size) noexcept {
  std::free(p);
}
void operator delete[](void* p, [[maybe_unused]] std::size_t size) noexcept {
  std::free(p);
}
// Called when a constructor throws after a nothrow new.
void operator delete(void* p, [[maybe_unused]] const std::nothrow_t& tag) noexcept {
  std::free(p);
}
void operator delete[](void* p, [[maybe_unused]] const std::nothrow_t& tag) noexcept {
  std::free(p);
}
// The pointer lies inside its malloc block, so std::free can't take it directly.
void operator delete(void* p, [[maybe_unused]] std::align_val_t alignment) noexcept {
  failing_allocator::aligned_free(p);
}
void operator delete[](void* p, [[maybe_unused]] std::align_val_t alignment) noexcept {
  failing_allocator::aligned_free(p);
}
void operator delete(void* p, [[maybe_unused]] std::size_t size,
                     [[maybe_unused]] std::align_val_t alignment) noexcept {
  failing_allocator::aligned_free(p);
}
void operator delete[](void* p, [[maybe_unused]] std::size_t size,
                       [[maybe_unused]] std::align_val_t alignment) noexcept {
  failing_allocator::aligned_free(p);
}
void operator delete(void* p, [[maybe_unused]] std::align_val_t alignment,
                     [[maybe_unused]] const std::nothrow_t& tag) noexcept {
  failing_allocator::aligned_free(p);
}
void operator delete[](void* p, [[maybe_unused]] std::align_val_t alignment,
                       [[maybe_unused]] const std::nothrow_t& tag) noexcept {
  failing_allocator::aligned_free(p);
}

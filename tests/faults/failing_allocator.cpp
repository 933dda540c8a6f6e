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
std::uint64_t fail_at = 0;
bool failed = false;

bool next_fails() {
  ++allocations;
  if (allocations != fail_at) return false;
  failed = true;
  return true;
}

void* plain(std::size_t size) {
  if (next_fails()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

// Aligned blocks from malloc, with the pointer malloc gave stored just below
// the aligned one: the same on every C library, Windows' included.
void* aligned(std::size_t size, std::align_val_t alignment) {
  if (next_fails()) return nullptr;
  const auto align = static_cast<std::size_t>(alignment);
  void* raw = std::malloc(size + align + sizeof(void*));
  if (raw == nullptr) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
  const std::uintptr_t at = (start + align - 1) / align * align;
  std::memcpy(reinterpret_cast<void*>(at - sizeof(void*)), &raw, sizeof raw);
  return reinterpret_cast<void*>(at);
}

void aligned_free(void* p) {
  if (p == nullptr) return;
  void* raw = nullptr;
  std::memcpy(&raw, static_cast<char*>(p) - sizeof(void*), sizeof raw);
  std::free(raw);
}

}  // namespace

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
  return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return failing_allocator::plain(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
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
                   const std::nothrow_t&) noexcept {
  return failing_allocator::aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
  return failing_allocator::aligned(size, alignment);
}

void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  failing_allocator::aligned_free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  failing_allocator::aligned_free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  failing_allocator::aligned_free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  failing_allocator::aligned_free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  failing_allocator::aligned_free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  failing_allocator::aligned_free(p);
}

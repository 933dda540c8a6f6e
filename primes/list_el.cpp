#include "list_el.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "digit_run.h"
#include "table_blocks.h"

namespace {

// Elements are carved from 2 MiB blocks. Freed elements are kept for reuse.
// Every block stays linked from `blocks`, so the elements a program keeps to
// its end are never reported as leaked, and release_list_elements finds them
// all.
//
// Plain memory comes in a 4 KiB page fault at a time, each fault a trip into
// the system, and a full list spans thousands of pages. Each system therefore
// puts a block's pages in place in as few steps as it allows (below).
constexpr std::size_t block_bytes = std::size_t{1} << 21;

struct block {
  block* older;
  // The allocation this block starts, if it is the first of a group (below):
  // what release_list_elements gives back.
  void* group;
  alignas(list_el) unsigned char storage[block_bytes - sizeof(list_el)];
};
static_assert(sizeof(block) <= block_bytes);
constexpr std::size_t block_elements = sizeof(block::storage) / sizeof(list_el);

}  // namespace

// A block's pages, per system: prepare_block(p) is called on each new block;
// populate(p, bytes) puts the pages of [p, p + bytes) in place, populate_step
// bytes of the block at a time, before the elements there are handed out.
// Both are hints: failure costs only speed.
#if defined(_WIN32)
#include "block_pages_windows.inc"
#else
#include "block_pages_posix.inc"
#endif

namespace {

struct free_element {
  free_element* next;
};

struct element_pool {
  block* blocks = nullptr;
  std::size_t used = block_elements;   // elements handed out of the newest block
  std::size_t ready = block_elements;  // elements of it whose pages are in place
  free_element* free_list = nullptr;
  unsigned char* spare = nullptr;      // blocks allocated but not yet begun:
  unsigned char* spare_end = nullptr;  // [spare, spare_end)
  std::size_t group_blocks = 1;        // blocks in the next allocation
};

// One pool for the process, not one per thread, as is the free list of the
// long division's digits: the program runs on one thread, and so do the
// tests, the fuzzers and the benchmarks, while Windows builds (MinGW-w64's
// GCC) have no native thread-local storage, only an emulation that costs a
// library call, with a lock, on every access.
element_pool pool;

constexpr std::size_t populate_elements = populate_step / sizeof(list_el);
static_assert(populate_elements > 0);

// Blocks are allocated a group at a time, the groups doubling up to this many
// blocks: a long list then costs a few allocations, each with its system call
// and the allocator's own page before the aligned blocks, while a short one
// still takes one block. A group's blocks that no element reaches are never
// touched, so their pages take no memory.
constexpr std::size_t max_group_blocks = 8;

// Makes room for the next element: the next step of the newest block, or a
// new block when that one is used up.
[[gnu::noinline]] void make_ready() {
  if (pool.used == block_elements) {
    void* group = nullptr;
    if (pool.spare == pool.spare_end) {
      const std::size_t n = pool.group_blocks;
      pool.spare = static_cast<unsigned char*>(
          ::operator new (n * block_bytes, std::align_val_t{block_bytes}));
      pool.spare_end = pool.spare + n * block_bytes;
      if (n < max_group_blocks) pool.group_blocks = 2 * n;
      group = pool.spare;
    }
    void* p = pool.spare;
    pool.spare += block_bytes;
    prepare_block(p);
    auto* b = static_cast<block*>(p);
    b->older = pool.blocks;
    b->group = group;
    pool.blocks = b;
    pool.used = 0;
    pool.ready = 0;
  }
  const std::size_t from = pool.ready;
  pool.ready = block_elements - from > populate_elements ? from + populate_elements
                                                         : block_elements;
  populate(pool.blocks->storage + sizeof(list_el) * from,
           sizeof(list_el) * (pool.ready - from));
}

// The loader's way to the pool: fresh elements of the newest block a run at a
// time, [next, end), which it places itself, in order, keeping the run's ends
// in registers instead of going through the pool for each element. What it has
// not placed when it stops goes back to the pool.
struct fresh_run {
  unsigned char* next = nullptr;
  unsigned char* end = nullptr;
};

// The next run, once the last is used up and the free list, whose elements go
// first, is empty: the newest block's elements whose pages are in place (after
// a new step or a new block if none is).
[[gnu::noinline]] fresh_run next_run() {
  if (pool.used == pool.ready) make_ready();
  unsigned char* const storage = pool.blocks->storage;
  const fresh_run run{storage + sizeof(list_el) * pool.used,
                      storage + sizeof(list_el) * pool.ready};
  pool.used = pool.ready;
  return run;
}

// Gives the elements of run not placed back to the pool. The run is still the
// newest block's last, as nothing else takes elements while the loader runs.
void give_back(const fresh_run& run) {
  pool.used -= static_cast<std::size_t>(run.end - run.next) / sizeof(list_el);
}

}  // namespace

void* list_el::operator new(std::size_t size) {
  if (size != sizeof(list_el)) return ::operator new(size);
  if (free_element* e = pool.free_list) {
    pool.free_list = e->next;
    return e;
  }
  if (pool.used == pool.ready) make_ready();
  return pool.blocks->storage + sizeof(list_el) * pool.used++;
}

void list_el::operator delete(void* p, std::size_t size) noexcept {
  if (size != sizeof(list_el)) {
    ::operator delete(p);
  } else if (p != nullptr) {
    pool.free_list = ::new (p) free_element{pool.free_list};
  }
}

void release_list_elements() noexcept {
  // The blocks, newest first: a group's later blocks come before the block
  // that starts it, whose allocation holds them all.
  for (block* b = pool.blocks; b != nullptr;) {
    block* const older = b->older;
    if (b->group != nullptr) ::operator delete (b->group, std::align_val_t{block_bytes});
    b = older;
  }
  pool = element_pool{};
}

void read_field(std::string_view line, int i, big_num& p) {
  p = -1;
  std::size_t pos = 0;
  for (int skipped = 0; skipped < i && pos < line.size(); ++skipped) {
    const std::size_t tab = line.find('\t', pos);
    pos = tab == std::string_view::npos ? line.size() : tab + 1;
  }
  if (pos >= line.size()) return;
  p = 0;
  for (; pos < line.size() && line[pos] != '\t'; ++pos) {
    append_digit(p, digit_value(line[pos]));
  }
}

int load_primes(const char* file_name, big_num limit, list_el* first) {
  errno = 0;
  const std::unique_ptr<std::FILE, file_closer> file(std::fopen(file_name, "rb"));
  if (!file) {
    // A table that is there but could not be opened for want of memory is
    // not missing: the caller reports the memory, not the file.
    if (errno == ENOMEM) throw std::bad_alloc();
    return table_unreadable;
  }
  std::setvbuf(file.get(), nullptr, _IONBF, 0);  // we buffer ourselves
  table_blocks blocks(file.get());
  return load_primes(blocks, limit, first);
}

int load_primes(table_blocks& blocks, big_num limit, list_el* first) {
  // One pass over the bytes, with carriage returns skipped wherever they are.
  // A field starts wherever a line still has text: a tab ends it and a line
  // feed ends the line, so a trailing tab or an empty line starts no field.
  // Reading stops at the first value >= limit or at the end of the file.
  enum class at { header, field_start, in_field };
  at state = at::header;
  // Whether the list has reached the limit: at once for a limit of 0 or
  // less, which leaves first untouched, else when a value >= limit is stored.
  bool reached = !(big_num{} < limit);
  big_num field;  // the value of the field being read
  list_el* cur = first;
  fresh_run fresh;
  // Stores field in cur. below says whether it is below the limit: then a new
  // element follows it, else the list ends with it.
  const auto store = [&](bool below) {
    cur->value = field;
    if (below) {
      if (fresh.next == fresh.end && pool.free_list == nullptr) fresh = next_run();
      list_el* next;
      if (fresh.next != fresh.end) {
        next = ::new (fresh.next) list_el{};
        fresh.next += sizeof(list_el);
      } else {
        next = new list_el{};  // from the free list, which goes first
      }
      cur->next = next;
      cur = next;
    } else {
      cur->next = nullptr;
    }
    reached = !below;
    return below;
  };
  // For the fields of up to eight digits that the word-at-a-time path reads,
  // hi is 0, and field < limit compares lo with this alone (big_num compares
  // hi first).
  const std::int32_t limit_for_lo = limit.hi > 0 ? big_base : limit.hi < 0 ? 0 : limit.lo;
  const char* p = nullptr;
  const char* end = nullptr;
  while (!reached && blocks.next(p, end)) {
    if (state == at::header) {
      // The header, whatever its length, is not used.
      p = static_cast<const char*>(
          std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (p == nullptr) continue;
      ++p;
      state = at::field_start;
    }
    for (;;) {
      if (state == at::field_start) {
        // Nearly every field is one to eight digits and a tab or a line
        // feed: taken here whole, from one word, without the general
        // steps below. Anything else (the sentinel included) is left to
        // them, from the start of its field.
        bool more = true;
        while (more) {
          const std::uint64_t w = digit_run::load_word(p);
          const unsigned k = digit_run::leading_digits(w);
          const char c = p[k];
          if (k == 0 || (c != '\t' && c != '\n')) break;
          const auto lo = static_cast<std::int32_t>(digit_run::digits_value(w, k));
          field = big_num(0, lo);
          p += k + 1;
          if (!(more = store(lo < limit_for_lo))) break;
        }
        if (!more) break;
        if (p == end) break;
        const char c = *p;
        if (c == '\r' || c == '\n') {
          ++p;
          continue;
        }
        field = 0;
        state = at::in_field;
        // Most fields are a run of up to eight digits: its first eight are
        // read as one word, straight into the low limb, which is what
        // append_digit makes of them from 0. The loop below takes whatever
        // follows, digits of a longer run included, byte by byte.
        const std::uint64_t w = digit_run::load_word(p);
        if (const unsigned k = digit_run::leading_digits(w); k != 0) {
          field.lo = static_cast<std::int32_t>(digit_run::digits_value(w, k));
          p += k;  // not past the sentinel, which is no digit
        }
        if (c == '\t') {
          ++p;
          if (!store(field < limit)) break;  // an empty field
          state = at::field_start;
          continue;
        }
      }
      // The digits of the field, up to the first other byte or the sentinel.
      for (unsigned digit; (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10;
           ++p) {
        append_digit(field, static_cast<std::int32_t>(digit));
      }
      if (p == end) break;
      const char c = *p++;
      if (c == '\t' || c == '\n') {
        if (!store(field < limit)) break;
        state = at::field_start;
      } else if (c != '\r') {
        append_digit(field, 0);  // any other byte counts as the digit 0
      }
    }
  }
  // The last line had no line feed.
  if (state == at::in_field && !reached) store(field < limit);
  give_back(fresh);
  if (blocks.failed()) return table_unreadable;
  return reached ? table_reaches : table_too_short;
}

// native_lean: the leanest native yardstick. native_fast's dialogue, trial
// order and word-at-a-time parse, with nothing between it and the C library:
// - the table read with fread in 64 KiB blocks into one static buffer, which
//   stays in cache from block to block, rather than a mapping of the file;
// - the values, 8 bytes each, in one block aligned to 2 MiB and advised for
//   huge pages, so that whole huge pages back all of it;
// - trial division by the processor's 64-bit remainder;
// - built without exceptions or run-time type information and, on Linux,
//   linked to the C library alone (bench/CMakeLists.txt): no C++ library to
//   load and relocate at start. Its containers are therefore its own.
// Output byte for byte that of prime_factors; bench/run compares it every round.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "native_dialogue.h"
#include "native_table.h"
#include "table_blocks.h"  // file_closer alone: its classes are not used here

namespace {

using namespace native;

constexpr std::size_t huge_page = std::size_t{1} << 21;

// The table file in 64 KiB blocks, each followed by the NUL sentinel and the
// eight readable bytes that parse_table asks for.
class static_blocks {
 public:
  explicit static_blocks(std::FILE* f) : file_(f) {}

  bool next(const char*& pos, const char*& end) {
    const std::size_t n = std::fread(buffer_, 1, block_size, file_);
    if (std::ferror(file_) != 0) return false;
    std::memset(buffer_ + n, 0, tail);
    pos = buffer_;
    end = buffer_ + n;
    return n > 0;
  }
  bool failed() const { return std::ferror(file_) != 0; }

 private:
  static constexpr std::size_t block_size = std::size_t{1} << 16;
  static constexpr std::size_t tail = 8;
  static char buffer_[block_size + tail];
  std::FILE* file_;
};
char static_blocks::buffer_[block_size + tail];

// The values in one block whose start is aligned to 2 MiB and whose size is a
// whole number of 2 MiB pages. A table with more values than table_capacity
// foresees (not a table of primes) moves them to a block twice the size.
class value_block {
 public:
  value_block() = default;
  value_block(const value_block&) = delete;
  value_block& operator=(const value_block&) = delete;
  ~value_block() { std::free(raw_); }

  // Room for at least count values; false when memory runs out.
  bool reserve(std::size_t count) {
    const std::size_t bytes =
        (count * sizeof(std::uint64_t) + huge_page - 1) & ~(huge_page - 1);
    void* const raw = std::malloc(bytes + huge_page);
    if (raw == nullptr) return false;
    const std::size_t past = reinterpret_cast<std::uintptr_t>(raw) % huge_page;
    auto* const data = reinterpret_cast<std::uint64_t*>(
        static_cast<char*>(raw) + (past == 0 ? 0 : huge_page - past));
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(data, bytes, MADV_HUGEPAGE);  // a hint: refused, it costs only speed
#endif
    if (size_ != 0) std::memcpy(data, data_, size_ * sizeof(std::uint64_t));
    std::free(raw_);
    raw_ = raw;
    data_ = data;
    capacity_ = bytes / sizeof(std::uint64_t);
    return true;
  }

  void push_back(std::uint64_t v) {
    if (size_ == capacity_ && !reserve(2 * capacity_ + 1)) {
      std::fputs("native_lean: out of memory\n", stderr);
      std::exit(1);
    }
    data_[size_++] = v;
  }
  const std::uint64_t* begin() const {
    return data_;
  }
  const std::uint64_t* end() const {
    return data_ + size_;
  }

 private:
  void* raw_ = nullptr;  // what malloc gave, for free
  std::uint64_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The answer, gathered in a fixed buffer: the longest (49 factors of 2 and
// the texts) is far shorter. A longer one would be cut, never overrun.
class text_buffer {
 public:
  text_buffer& operator+=(std::string_view s) {
    append(s.data(), s.data() + s.size());
    return *this;
  }
  void append(const char* first, const char* last) {
    const auto n = static_cast<std::size_t>(last - first);
    const std::size_t taken = n < sizeof text_ - size_ ? n : sizeof text_ - size_;
    std::memcpy(text_ + size_, first, taken);
    size_ += taken;
  }
  operator std::string_view() const { return {text_, size_}; }

 private:
  char text_[4096];
  std::size_t size_ = 0;
};

load_result load_table(const char* file_name, std::uint64_t limit, value_block& values) {
  const std::unique_ptr<std::FILE, file_closer> file(std::fopen(file_name, "rb"));
  if (!file) return load_result::cannot_read;
  std::setvbuf(file.get(), nullptr, _IONBF, 0);  // the blocks go straight into our buffer
  if (!values.reserve(table_capacity(limit))) {
    std::fputs("native_lean: out of memory\n", stderr);
    std::exit(1);
  }
  static_blocks blocks(file.get());
  return parse_table(blocks, limit, values);
}

}  // namespace

int main() {
  return native::run_dialogue<value_block, text_buffer>(load_table);
}

#include "list_el.h"

#include <cstdio>
#include <memory>
#include <new>

namespace {

// Elements are carved from blocks of this many; freed elements are kept for
// reuse. Every block stays linked from `blocks`, so the elements a program
// keeps to its end are never reported as leaked.
constexpr std::size_t block_elements = 16384;

struct block {
  block* older;
  alignas(list_el) unsigned char storage[block_elements * sizeof(list_el)];
};

struct element_pool {
  block* blocks = nullptr;
  std::size_t used = block_elements;  // elements handed out of the newest block
  void* free_list = nullptr;
};

thread_local element_pool pool;

}  // namespace

void* list_el::operator new(std::size_t size) {
  if (size != sizeof(list_el)) return ::operator new(size);
  if (void* p = pool.free_list) {
    pool.free_list = *static_cast<void**>(p);
    return p;
  }
  if (pool.used == block_elements) {
    auto* b = static_cast<block*>(::operator new(sizeof(block)));
    b->older = pool.blocks;
    pool.blocks = b;
    pool.used = 0;
  }
  return pool.blocks->storage + sizeof(list_el) * pool.used++;
}

void list_el::operator delete(void* p) noexcept {
  if (p == nullptr) return;
  *static_cast<void**>(p) = pool.free_list;
  pool.free_list = p;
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

namespace {

struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The table as a stream of bytes without carriage returns, read in large
// blocks straight into our own buffer.
class table_bytes {
 public:
  explicit table_bytes(std::FILE* f) : file_(f) {}

  // The next byte, or -1 at the end of the file or on a read error.
  int next() {
    for (;;) {
      if (pos_ == end_ && !refill()) return -1;
      const char c = *pos_++;
      if (c != '\r') return static_cast<unsigned char>(c);
    }
  }
  bool failed() const { return std::ferror(file_) != 0; }

 private:
  bool refill() {
    const std::size_t n = std::fread(buffer_.get(), 1, buffer_size, file_);
    pos_ = buffer_.get();
    end_ = pos_ + n;
    return n > 0;
  }

  static constexpr std::size_t buffer_size = std::size_t{1} << 18;
  std::FILE* file_;
  std::unique_ptr<char[]> buffer_ = std::make_unique<char[]>(buffer_size);
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
};

}  // namespace

int load_primes(const char* file_name, big_num limit, list_el* first) {
  const std::unique_ptr<std::FILE, file_closer> file(std::fopen(file_name, "rb"));
  if (!file) return table_unreadable;
  std::setvbuf(file.get(), nullptr, _IONBF, 0);  // we buffer ourselves
  table_bytes in(file.get());

  // The header line, whatever its length, is not used.
  int c = in.next();
  while (c != -1 && c != '\n') c = in.next();

  // One pass, field by field: a field starts wherever a line still has text;
  // a tab ends it and a line feed ends the line, so a trailing tab or an empty
  // line starts no field. s is the last value read (-1 once a line runs out);
  // the loop stops at the first value >= limit or at the end of the file.
  big_num s = 0;
  list_el* cur = first;
  if (c != -1) c = in.next();
  while (c != -1 && s < limit) {
    if (c == '\n') {
      s = -1;  // the line has no further field
      c = in.next();
      continue;
    }
    s = 0;
    while (c != -1 && c != '\t' && c != '\n') {
      append_digit(s, digit_value(static_cast<char>(c)));
      c = in.next();
    }
    if (c == '\t') c = in.next();
    cur->value = s;
    if (s < limit) {
      cur->next = new list_el{};
      cur = cur->next;
    } else {
      cur->next = nullptr;
    }
  }
  if (in.failed()) return table_unreadable;
  return s < limit ? table_too_short : table_reaches;
}

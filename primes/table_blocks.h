#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

// The table file as the loader reads it, shared with the fast benchmark
// yardstick so that both read it the same way.

struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The table file read in blocks straight into our own buffer, each followed
// by a NUL sentinel: a scan for digits stops there without testing for the
// block's end at every byte. Eight bytes from any position up to the sentinel
// are readable, for digit_run's word-at-a-time reads. 64 KiB blocks cost no
// more to parse than 1 MiB ones, and a fresh process faults in a sixteenth of
// the buffer's pages.
//
// Reading the table through a file mapping was slower, not faster, whether
// mapped whole and released as it went or mapped up front: on virtual
// machines each page mapped costs more than copying it. docs/performance.md
// has the figures.
class table_blocks {
 public:
  // Where the bytes come from: the table file, or in the tests a source that
  // fails on cue.
  class source {
   public:
    source() = default;
    source(const source&) = delete;
    source& operator=(const source&) = delete;
    source(source&&) = delete;
    source& operator=(source&&) = delete;
    virtual ~source() = default;

    // Reads up to size bytes into buffer and returns how many: fewer only at
    // the end of the data or on a read error.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
    // Whether a read has failed; once true, it stays true.
    virtual bool failed() const = 0;
  };

  explicit table_blocks(std::FILE* f) : file_(f), source_(&file_) {}
  explicit table_blocks(source& s) : file_(nullptr), source_(&s) {}
  // Not copied or moved: source_ may point into the object itself.
  table_blocks(const table_blocks&) = delete;
  table_blocks& operator=(const table_blocks&) = delete;
  table_blocks(table_blocks&&) = delete;
  table_blocks& operator=(table_blocks&&) = delete;
  ~table_blocks() = default;

  // Makes [pos, end) the next block; false at the end of the data or on a
  // read error. Nothing of a read that failed is handed out, not even the
  // bytes it brought: once a read fails, the data ends there.
  bool next(const char*& pos, const char*& end) {
    const std::size_t n = source_->read(buffer_.get(), buffer_size);
    if (source_->failed()) return false;
    std::memset(buffer_.get() + n, 0, tail);  // the sentinel and what follows it
    pos = buffer_.get();
    end = pos + n;
    return n > 0;
  }
  bool failed() const { return source_->failed(); }

 private:
  class file_source final : public source {
   public:
    explicit file_source(std::FILE* f) : file_(f) {}
    std::size_t read(char* buffer, std::size_t size) override {
      return std::fread(buffer, 1, size, file_);
    }
    bool failed() const override { return std::ferror(file_) != 0; }

   private:
    std::FILE* file_;
  };

  static constexpr std::size_t buffer_size = std::size_t{1} << 16;
  static constexpr std::size_t tail = 8;  // readable bytes from the sentinel on
  file_source file_;
  source* source_;
  // Left uninitialised: every byte is written before it is read.
  std::unique_ptr<char[]> buffer_{new char[buffer_size + tail]};
};

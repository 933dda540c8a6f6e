// The table loader on small fixture files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "list_el.h"
#include "scratch_folder.h"
#include "table_blocks.h"

namespace {

namespace fs = std::filesystem;
using values = std::vector<std::int64_t>;

std::int64_t value_of(const big_num& v) {
  return std::int64_t{v.hi} * big_base + v.lo;
}

class table_file : public testing::Test {
 protected:
  void write(const std::string& content) {
    std::ofstream(path_, std::ios::binary) << content;
  }

  // Loads with the given limit; on success `list_` holds the values in order.
  int load(big_num limit) {
    first_ = new list_el{};
    const int result = load_primes(path_.c_str(), limit, first_);
    list_.clear();
    if (result == table_reaches) {
      for (const list_el* e = first_; e != nullptr; e = e->next)
        list_.push_back(value_of(e->value));
    }
    return result;
  }

  scratch_folder dir_{"primes_tests"};
  std::string path_ = (dir_.path() / "numeriPrimi.txt").string();
  list_el* first_ = nullptr;
  values list_;
};

TEST_F(table_file, stops_at_the_first_value_not_below_the_limit) {
  write("Primes\n2\t3\t5\t7\n11\t13\n");
  EXPECT_EQ(load(4), table_reaches);
  EXPECT_EQ(list_, (values{2, 3, 5}));
  EXPECT_EQ(load(2), table_reaches);
  EXPECT_EQ(list_, (values{2}));
  EXPECT_EQ(load(12), table_reaches);  // across a line end
  EXPECT_EQ(list_, (values{2, 3, 5, 7, 11, 13}));
}

// A limit of 0 or less, in each shape a negative value takes, is reached
// before any value: the list is the first element as the caller made it.
TEST_F(table_file, a_limit_of_0_or_less_reads_nothing) {
  write("Primes\n2\t3\n");
  for (const big_num limit :
       {big_num{0, 0}, big_num{0, -1}, big_num{-1, -5}, big_num{-1, 5}}) {
    SCOPED_TRACE(testing::Message() << limit.hi << ", " << limit.lo);
    EXPECT_EQ(load(limit), table_reaches);
    EXPECT_EQ(list_, (values{0}));
  }
}

// The loader takes fresh elements from the pool a run at a time and gives back
// those it has not used when it stops; elements freed before it go first. No
// element is then handed out twice: every list, and every element made after
// them, keeps what was written into it.
TEST_F(table_file, lists_loaded_one_after_another_share_no_element) {
  std::string text = "Primes\n";
  for (int v = 2; v < 3000; ++v) text += std::to_string(v) + (v % 10 == 9 ? '\n' : '\t');
  write(text);
  const auto run = [](std::int64_t last) {
    values v;
    for (std::int64_t i = 2; i <= last; ++i) v.push_back(i);
    return v;
  };
  ASSERT_EQ(load(1000), table_reaches);
  const list_el* const a = first_;
  list_el* freed[3];
  for (list_el*& e : freed) e = new list_el{};
  for (list_el* e : freed) delete e;
  ASSERT_EQ(load(2000), table_reaches);  // first_ takes freed[2]
  const list_el* const b = first_;
  std::vector<list_el*> later;
  later.reserve(1000);
  for (int i = 0; i < 1000; ++i) later.push_back(new list_el{big_num(-i), nullptr});

  const auto values_from = [](const list_el* e) {
    values v;
    for (; e != nullptr; e = e->next) v.push_back(value_of(e->value));
    return v;
  };
  EXPECT_EQ(values_from(a), run(1000));
  EXPECT_EQ(values_from(b), run(2000));
  EXPECT_EQ(b->next, freed[1]);
  EXPECT_EQ(b->next->next, freed[0]);
  for (int i = 0; i < 1000; ++i)
    ASSERT_EQ(later[static_cast<std::size_t>(i)]->value, big_num(-i));
  for (list_el* e : later) delete e;
}

TEST_F(table_file, too_short_when_the_table_ends_first) {
  write("Primes\n2\t3\t5\t7\n");
  EXPECT_EQ(load(20), table_too_short);
  write("Primes\n2\t3\t5\t7");  // no line feed after the last line
  EXPECT_EQ(load(20), table_too_short);
  EXPECT_EQ(load(7), table_reaches);
  EXPECT_EQ(list_, (values{2, 3, 5, 7}));
}

TEST_F(table_file, empty_file_and_header_only_are_too_short) {
  write("");
  EXPECT_EQ(load(2), table_too_short);
  write("Primes\n");
  EXPECT_EQ(load(2), table_too_short);
  write("2\t3\t5\n");  // a first line of primes is taken as the header
  EXPECT_EQ(load(2), table_too_short);
}

TEST_F(table_file, missing_or_not_a_file_is_unreadable) {
  EXPECT_EQ(load(2), table_unreadable);
  fs::create_directory(path_);
  EXPECT_EQ(load(2), table_unreadable);
}

TEST_F(table_file, field_rules) {
  const struct {
    const char* name;
    const char* body;
    values want;
  } cases[] = {
      {"blank lines are skipped", "2\t3\n\n\n5\t99999\n", {2, 3, 5, 99999}},
      {"a space counts as the digit 0", "2 3\t99999\n", {203, 99999}},
      {"a leading tab gives 0 first", "\t2\t99999\n", {0, 2, 99999}},
      {"empty fields are 0", "2\t\t3\t99999\n", {2, 0, 3, 99999}},
      {"a trailing tab starts no field", "2\t\n3\t\n99999\t\n", {2, 3, 99999}},
      {"carriage returns are dropped", "2\t3\r\n5\t7\r\n99999\r\n", {2, 3, 5, 7, 99999}},
      {"values 0 and 1 are kept", "0\t1\t2\t99999\n", {0, 1, 2, 99999}},
      {"letters are digits 0", "1x\t99999\n", {10, 99999}},
      {"an over-long value saturates",
       "2\t9999999999999999999999999\n",
       {2, value_of(big_num_max)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write(std::string("header\r\n") + c.body);
    ASSERT_EQ(load(99999), table_reaches);
    EXPECT_EQ(list_, c.want);
  }
}

TEST_F(table_file, long_lines_are_read_whole) {
  // One line of 3000 values crosses any fixed line buffer many times over; the
  // header is just as long.
  std::string header(5000, 'h');
  std::string line;
  values want;
  for (std::int64_t v = 1000001; v <= 1003000; ++v) {
    line += std::to_string(v) + '\t';
    want.push_back(v);
  }
  write(header + "\n" + line + "\n");
  ASSERT_EQ(load(1003000), table_reaches);
  EXPECT_EQ(list_, want);
}

// Every length of digit run, with the bytes that can end it or sit inside the
// first eight: the loader reads up to eight digits at once and longer runs
// digit by digit.
TEST_F(table_file, digit_runs_of_every_length) {
  const struct {
    const char* name;
    std::string_view body;
    values want;
  } cases[] = {
      {"one to eight digits",
       "1\t12\t123\t1234\n12345\t123456\t1234567\t12345678\n",
       {1, 12, 123, 1234, 12345, 123456, 1234567, 12345678}},
      {"leading zeros", "00000007\t00000000\t099999999\n", {7, 0, 99999999}},
      {"eight nines and nine digits",
       "99999999\t100000000\t123456789\n",
       {99999999, 100000000, 123456789}},
      {"runs across the low limb",
       "1234567890\t1234567890123456\t12345678901234567\n",
       {1234567890, 1234567890123456, 12345678901234567}},
      {"eight digits then a line end",
       "12345678\r\n87654321\n11111111",
       {12345678, 87654321, 11111111}},
      {"eight digits then a letter", "12345678x\t87654321 \n", {123456780, 876543210}},
      {"a letter inside the first eight",
       "1234567x\t12x45678\tx2345678\t1 3\n",
       {12345670, 12045678, 2345678, 103}},
      {"a carriage return inside a run",
       "1234\r5678\t12345678\r9\n",
       {12345678, 123456789}},
      // '/' and ':' are the bytes either side of the digits: each counts as
      // the digit 0, within the first eight, after them, and alone.
      {"'/' and ':' within the first eight",
       "1:\t/2\t12:45678\t1234567/\n",
       {10, 2, 12045678, 12345670}},
      {"'/' and ':' after eight digits",
       "123456789:\t123456789/\t12345678:1\n",
       {1234567890, 1234567890, 1234567801}},
      {"'/' and ':' alone", ":\t/\t:/\n", {0, 0, 0}},
      {"a NUL inside a run",
       std::string_view("12\0"
                        "45678\n",
                        9),
       {12045678}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The limit is out of reach; the saturated value at the end reaches it.
    write("header\n" + std::string(c.body) + "\n99999999999999999999\n");
    ASSERT_EQ(load(big_num_max), table_reaches);
    values want = c.want;
    want.push_back(value_of(big_num_max));
    EXPECT_EQ(list_, want);
  }
}

// The file is read in pieces; a run of digits, a tab or a line end cut at a
// piece boundary reads as it would whole. The header's length moves the
// values across 4 KiB, 64 KiB and 1 MiB boundaries byte by byte.
TEST_F(table_file, runs_across_read_boundaries) {
  const std::string body = "12345678\t87654321\r\n123456789\t5\n999999999\n";
  const values want{12345678, 87654321, 123456789, 5, 999999999};
  for (const std::size_t boundary :
       {std::size_t{1} << 12, std::size_t{1} << 16, std::size_t{1} << 20}) {
    for (std::size_t before = 0; before <= body.size(); ++before) {
      SCOPED_TRACE(testing::Message() << before << " bytes before " << boundary);
      write(std::string(boundary - before - 1, 'h') + "\n" + body);
      ASSERT_EQ(load(999999999), table_reaches);
      EXPECT_EQ(list_, want);
    }
  }
}

// A table that fails to read on cue: its text is handed out in pieces of a
// given size, and the read numbered fail_at (from 1) fails, bringing either
// nothing or the first half of its piece, as a read cut short does.
class failing_source final : public table_blocks::source {
 public:
  failing_source(std::string text, std::size_t piece, int fail_at, bool partial)
      : text_(std::move(text)), piece_(piece), fail_at_(fail_at), partial_(partial) {}

  std::size_t read(char* buffer, std::size_t size) override {
    std::size_t n = std::min({size, piece_, text_.size() - at_});
    if (++reads_ == fail_at_) {
      failed_ = true;
      n = partial_ ? n / 2 : 0;
    }
    text_.copy(buffer, n, at_);
    at_ += n;
    return n;
  }
  bool failed() const override { return failed_; }

 private:
  std::string text_;
  std::size_t piece_;
  int fail_at_;
  bool partial_;
  int reads_ = 0;
  std::size_t at_ = 0;
  bool failed_ = false;
};

// A read error before the list reaches the limit makes the table unreadable,
// at the first read or after some pieces, whether or not the failed read
// brought bytes: never a list from part of the table, and never "too short"
// for a table that could not be read to its end.
TEST(load_primes_from_blocks, a_read_error_before_the_limit_is_unreadable) {
  std::string text = "Numeri primi\n";
  for (int v = 2; v < 4000; ++v) text += std::to_string(v) + (v % 10 == 9 ? '\n' : '\t');
  const std::size_t piece = 1000;
  const int pieces = static_cast<int>((text.size() + piece - 1) / piece);
  for (const bool partial : {false, true}) {
    for (int fail_at = 1; fail_at <= pieces + 1; ++fail_at) {
      SCOPED_TRACE(testing::Message()
                   << "read " << fail_at << (partial ? " cut short" : " failed"));
      // Beyond the table, where the read that fails may be the one that
      // would have found its end; and its last value, in the last piece.
      for (const std::int32_t limit : {5000, 3999}) {
        if (limit == 3999 && fail_at > pieces) continue;
        failing_source source(text, piece, fail_at, partial);
        table_blocks blocks(source);
        auto* first = new list_el{};
        EXPECT_EQ(load_primes(blocks, limit, first), table_unreadable);
      }
    }
  }
  // A failure after the value that reaches the limit is never read.
  failing_source source(text, piece, 2, false);
  table_blocks blocks(source);
  auto* first = new list_el{};
  EXPECT_EQ(load_primes(blocks, 11, first), table_reaches);
}

TEST(read_field, fields_by_index) {
  const struct {
    const char* line;
    int i;
    std::int64_t want;
  } cases[] = {
      {"2\t3\t5", 0, 2}, {"2\t3\t5", 2, 5}, {"2\t3\t5", 3, -1}, {"", 0, -1},
      {"\t5", 0, 0},     {"\t5", 1, 5},     {"5\t", 1, -1},     {"2 3", 0, 203},
      {"5\t\t6", 1, 0},  {"5\t\t6", 2, 6},  {"12a4", 0, 1204},  {"1:2/3", 0, 10203},
      {"9\t:/", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.line << "\" field " << c.i);
    big_num p{9, 9};
    read_field(c.line, c.i, p);
    EXPECT_EQ(value_of(p), c.want);
  }
}

}  // namespace

// The table loader on small fixture files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "list_el.h"
#include "scratch_folder.h"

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
  int load(std::int32_t limit) {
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

TEST(read_field, fields_by_index) {
  const struct {
    const char* line;
    int i;
    std::int64_t want;
  } cases[] = {
      {"2\t3\t5", 0, 2}, {"2\t3\t5", 2, 5}, {"2\t3\t5", 3, -1}, {"", 0, -1},
      {"\t5", 0, 0},     {"\t5", 1, 5},     {"5\t", 1, -1},     {"2 3", 0, 203},
      {"5\t\t6", 1, 0},  {"5\t\t6", 2, 6},  {"12a4", 0, 1204},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.line << "\" field " << c.i);
    big_num p{9, 9};
    read_field(c.line, c.i, p);
    EXPECT_EQ(value_of(p), c.want);
  }
}

}  // namespace

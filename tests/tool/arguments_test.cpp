// How make_prime_table treats its arguments and its output file: bad
// arguments, --help, replacing an older table, permissions, failed writes.

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tool_harness.h"

namespace tool_test {
namespace {

namespace fs = std::filesystem;

// The first line differs from the header a successful run writes, so a table replaced by mistake
// can never compare equal to this text.
const std::string older_table = "an older table, which a failed run leaves alone\n1\t2\n";

// A run that failed: one line on standard error naming the problem, nothing
// on standard output.
void expect_one_line_error(const run_result& result, const std::string& fragment) {
  EXPECT_TRUE(result.err.starts_with("make_prime_table: ")) << result.err;
  // Exactly one line feed in all, together with the line ending required next, rules out both a
  // second line and any text after the first.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_TRUE(result.err.ends_with(test_support::console_text("\n"))) << result.err;
  EXPECT_NE(result.err.find(fragment), std::string::npos)
      << "'" << fragment << "' not in: " << result.err;
  EXPECT_EQ(result.out, "");
}

// The folder holds only the older table, byte for byte.
void expect_older_table_alone(const scratch& folder) {
  // The listing is checked as well as the content: a temporary file left beside the table would
  // not show in a comparison of the table alone.
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"numeriPrimi.txt"});
  EXPECT_EQ(read_file(folder.path() / "numeriPrimi.txt"), older_table);
}

// One refused command line: the arguments after the program's name, and what its error message has
// to mention.
struct bad_arguments_row {
  const char* name;
  std::vector<std::string> args;
  std::string fragment;  // part of the message that names the problem
};

// GoogleTest finds PrintTo through the row's own namespace, so it has to stay beside the struct.
// Without it a failing row is printed as raw bytes.
void PrintTo(const bad_arguments_row& row, std::ostream* out) {
  *out << row.name;
}

class bad_arguments : public testing::TestWithParam<bad_arguments_row> {};

// The older table is put in place first, so that a run which opens or empties its output before
// checking the arguments is caught. Status 2 stands for a refusal; a write that fails later exits
// with 1.
TEST_P(bad_arguments, are_refused_before_anything_is_written) {
  const bad_arguments_row& row = GetParam();
  scratch folder;
  write_file(folder.path() / "numeriPrimi.txt", older_table);

  const run_result result = folder.run(row.args);

  EXPECT_EQ(result.exit_status, 2);
  expect_one_line_error(result, row.fragment);
  expect_older_table_alone(folder);
}

// The limit for N is 10^15, so 1000000000000001 is the smallest value too large, while the
// 30-digit row would overflow 64 bits before any comparison. '/' and ':' are the characters just
// before '0' and just after '9', where a digit test that is off by one would let them in. The
// value with a line feed is looked for by its option's name: quoted as it stands, it would break
// the message into two lines. The row output_below_a_file uses the older table as if it were a
// folder.
INSTANTIATE_TEST_SUITE_P(
    rows, bad_arguments,
    testing::Values(
        bad_arguments_row{"not_a_number", {"--max-n", "abc"}, "'abc'"},
        bad_arguments_row{"zero", {"--max-n", "0"}, "at least 1"},
        bad_arguments_row{
            "just_above_the_limit", {"--max-n", "1000000000000001"}, "too large"},
        bad_arguments_row{
            "beyond_64_bits", {"--max-n", "123456789012345678901234567890"}, "too large"},
        bad_arguments_row{"negative", {"--max-n", "-5"}, "'-5'"},
        bad_arguments_row{"plus_sign", {"--max-n", "+5"}, "'+5'"},
        bad_arguments_row{"empty", {"--max-n", ""}, "--max-n"},
        bad_arguments_row{"empty_after_equals", {"--max-n="}, "--max-n"},
        bad_arguments_row{"trailing_junk", {"--max-n", "12x"}, "'12x'"},
        bad_arguments_row{"leading_space", {"--max-n", " 12"}, "' 12'"},
        bad_arguments_row{"trailing_line_feed", {"--max-n", "12\n"}, "--max-n"},
        bad_arguments_row{"exponent", {"--max-n", "1e6"}, "'1e6'"},
        bad_arguments_row{"colon", {"--max-n", "1:"}, "'1:'"},
        bad_arguments_row{"slash", {"--max-n", "/1"}, "'/1'"},
        bad_arguments_row{"hexadecimal", {"--max-n", "0x10"}, "'0x10'"},
        bad_arguments_row{"missing_max_n_value", {"--max-n"}, "--max-n"},
        bad_arguments_row{"max_n_twice", {"--max-n", "5", "--max-n=6"}, "more than once"},
        bad_arguments_row{
            "missing_output_value", {"--max-n", "4", "--output"}, "--output"},
        bad_arguments_row{"empty_output", {"--output", ""}, "--output"},
        bad_arguments_row{"empty_output_after_equals", {"--output="}, "--output"},
        bad_arguments_row{
            "output_twice", {"--output", "a", "--output=b"}, "more than once"},
        bad_arguments_row{
            "missing_folder", {"--output", "no_such_folder/t.txt"}, "no_such_folder"},
        bad_arguments_row{"output_is_a_folder", {"--output", "."}, "folder"},
        bad_arguments_row{"output_below_a_file",
                          {"--output", "numeriPrimi.txt/t.txt"},
                          "numeriPrimi.txt/t.txt"},
        // The largest N is accepted: only the folder is wrong.
        bad_arguments_row{"largest_n_into_missing_folder",
                          {"--max-n", "1000000000000000", "--output", "no_such_folder/t"},
                          "no_such_folder"},
        bad_arguments_row{"unknown_option", {"--bogus"}, "'--bogus'"},
        bad_arguments_row{"option_name_with_suffix", {"--max-nn", "5"}, "'--max-nn'"},
        bad_arguments_row{"unknown_short_option", {"-x"}, "'-x'"},
        bad_arguments_row{"stray_argument", {"--max-n", "4", "extra"}, "'extra'"}),
    row_name());

TEST(help, describes_both_options_and_writes_nothing) {
  scratch folder;
  const run_result result = folder.run({"--help"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_NE(result.out.find("--max-n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("--output"), std::string::npos) << result.out;
  EXPECT_EQ(result.err, "");
  // A run without arguments makes the default table, so an empty folder shows that --help ends the
  // run before that.
  EXPECT_TRUE(folder_entries(folder.path()).empty());
}

TEST(version, prints_the_version_and_writes_nothing) {
  scratch folder;
  const run_result result = folder.run({"--version"});
  EXPECT_EQ(result.exit_status, 0);
  // The whole output is compared, so extra text fails too. The std::string is needed because two
  // string literals cannot be joined with +.
  EXPECT_EQ(result.out, test_support::console_text(std::string("make_prime_table ") +
                                                   PRIME_FACTORS_VERSION + "\n"));
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(folder_entries(folder.path()).empty());
}

TEST(output_file, replaces_a_longer_older_table_whole) {
  scratch folder;
  // At 100,001 bytes this is far longer than the new table. Writing over it in place without
  // cutting it short would leave a tail of x's.
  write_file(folder.path() / "numeriPrimi.txt", std::string(100'000, 'x') + "\n");
  const run_result result = folder.run({"--max-n", "100"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"numeriPrimi.txt"});
  // The root of 100 is 10, so the table runs through the first prime not below 11, which is 11
  // itself.
  EXPECT_EQ(read_file(folder.path() / "numeriPrimi.txt"),
            "Numeri primi per scomporre ogni N fino a 100\n2\t3\t5\t7\t11\n");
}

#if !defined(_WIN32)
// Restores the process umask, which the tool inherits.
class umask_set {
 public:
  // umask() returns the mask it replaces, so one call both sets the new one and saves the old. The
  // mask belongs to the whole process, so an object of this class should live only as long as the
  // run that needs it.
  explicit umask_set(mode_t mask) : previous_(umask(mask)) {}
  ~umask_set() { umask(previous_); }
  umask_set(const umask_set&) = delete;
  umask_set& operator=(const umask_set&) = delete;

 private:
  mode_t previous_;
};
#endif

TEST(output_file, gets_the_permissions_the_umask_allows) {
#if defined(_WIN32)
  GTEST_SKIP()
      << "a new file on Windows takes its folder's permissions; there is no umask";
#else
  // A new file asks for 0666 and the umask takes bits away: 022 leaves 0644, 077 leaves 0600. A
  // table made as a private 0600 temporary file and moved into place unchanged would pass the
  // second row but fail the first.
  for (const auto& [mask, expected] :
       {std::pair<mode_t, fs::perms>{022, fs::perms{0644}},
        std::pair<mode_t, fs::perms>{077, fs::perms{0600}}}) {
    SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << mask);
    scratch folder;
    run_result result;
    {
      // The block ends the changed umask as soon as the tool has run. The scratch folder is made
      // before it, and result is declared outside it so that the checks can still read it.
      const umask_set set(mask);
      result = folder.run({"--max-n", "4"});
    }
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(fs::status(folder.path() / "numeriPrimi.txt").permissions(), expected);
  }
#endif
}

TEST(output_file, failed_write_exits_1_and_leaves_the_older_table) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no limit on the file size of one process to fail a write";
#else
  scratch folder;
  write_file(folder.path() / "numeriPrimi.txt", older_table);
  // The table for N up to 10^12 is about half a megabyte: well over the limit.
  const run_result result =
      folder.run({"--max-n", "1000000000000"}, run_options{.file_size_limit = 64 * 1024});
  // Status 1, not 2: the arguments were fine and the failure came during the writing. The
  // half-written output has to be gone as well, which the folder check below shows.
  EXPECT_EQ(result.exit_status, 1);
  expect_one_line_error(result, "numeriPrimi.txt");
  expect_older_table_alone(folder);
#endif
}

// A named pipe on POSIX systems; on Windows the names that are devices in
// every folder, among them CON, which cannot even be opened to look at it
// when there is no console; under Node the null device, as a WebAssembly
// program's mkfifo makes no pipe on the machine's file system.
TEST(output_file, refuses_a_target_that_is_not_a_regular_file) {
#if defined(_WIN32)
  // Besides plain names, the list has a device name in lower case with an extension and one with a
  // colon, forms that a simple comparison with the bare name would miss.
  const std::vector<std::string> devices{"NUL", "CON", "COM1", "nul.txt", "con:"};
  const std::vector<std::string> left;
#elif defined(__EMSCRIPTEN__)
  const std::vector<std::string> devices{"/dev/null"};
  const std::vector<std::string> left;
#else
  const std::vector<std::string> devices{"pipe"};
  // The pipe is made inside the folder and must still be there afterwards: the run may neither
  // remove it nor put a regular file in its place.
  const std::vector<std::string> left{"pipe"};
#endif
  for (const std::string& device : devices) {
    SCOPED_TRACE(device);
    scratch folder;
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
    // Opening a pipe for writing normally waits for a reader, and there is none here, so the tool
    // has to look at what the target is before it opens it.
    ASSERT_EQ(mkfifo((folder.path() / device).c_str(), 0644), 0);
#endif
    const run_result result = folder.run({"--output", device});
    EXPECT_EQ(result.exit_status, 2);
    expect_one_line_error(result, "'" + device + "'");
    EXPECT_EQ(folder_entries(folder.path()), left);
  }
}

TEST(output_file, refuses_a_folder_it_cannot_write) {
#if defined(_WIN32)
  GTEST_SKIP() << "a read-only folder on Windows still takes new files";
#else
  // Root may write to the folder whatever its mode, so the refusal expected below would not come.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  scratch folder;
  write_file(folder.path() / "numeriPrimi.txt", older_table);
  // Without its write bit a folder takes no new, renamed or removed entries, though the table in
  // it can still be opened for writing. A run that wrote straight into the old table would
  // therefore succeed and fail this test.
  fs::permissions(folder.path(), fs::perms{0555});
  const run_result result = folder.run({"--max-n", "100"});
  // Write permission comes back right after the run, before any check, since the folder's contents
  // cannot be deleted without it.
  fs::permissions(folder.path(), fs::perms{0755});
  EXPECT_EQ(result.exit_status, 2);
  expect_one_line_error(result, "numeriPrimi.txt");
  expect_older_table_alone(folder);
#endif
}

}  // namespace
}  // namespace tool_test

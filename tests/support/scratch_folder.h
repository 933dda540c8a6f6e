#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "run_program.h"

// An empty folder of its own under the system's temporary folder, named after
// the prefix, the process and a count, so that test programs running at once
// never share one; removed with the object, whatever a test left in it or did
// to its permissions.
class scratch_folder {
 public:
  explicit scratch_folder(std::string_view prefix)
      : path_(std::filesystem::temp_directory_path() /
              (std::string(prefix) + "_" + std::to_string(test_support::process_id()) +
               "_" + std::to_string(count_++))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~scratch_folder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  static inline std::atomic<int> count_{0};
  std::filesystem::path path_;
};

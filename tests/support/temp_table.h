#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "run_program.h"

// The table file a fuzz target hands to the program: one per process, in the
// system's temporary folder with the process id in its name, rewritten for
// every input and removed when the process ends normally.
class temp_table {
 public:
  explicit temp_table(const char* name)
      : path_((std::filesystem::temp_directory_path() /
               (std::string(name) + "_" + std::to_string(test_support::process_id()) +
                ".txt"))
                  .string()) {}
  ~temp_table() { std::remove(path_.c_str()); }
  temp_table(const temp_table&) = delete;
  temp_table& operator=(const temp_table&) = delete;

  const char* write(std::string_view content) const {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    if (f == nullptr ||
        std::fwrite(content.data(), 1, content.size(), f) != content.size() ||
        std::fclose(f) != 0) {
      std::perror(path_.c_str());
      std::abort();
    }
    return path_.c_str();
  }

 private:
  std::string path_;
};

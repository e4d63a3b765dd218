// A fresh folder under /tmp for one test's files, removed with all of them.
#ifndef TESTS_COMPILER_TEMP_FOLDER_H
#define TESTS_COMPILER_TEMP_FOLDER_H

#include <stdlib.h>

#include <filesystem>
#include <string>

class TempFolder {
 public:
  TempFolder() {
    char name[] = "/tmp/slu_compile_test_XXXXXX";
    if (mkdtemp(name) != nullptr) path_ = name;
  }
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  // Empty when the folder could not be made.
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

#endif  // TESTS_COMPILER_TEMP_FOLDER_H

// A C stream closed when its owner goes out of scope. For files only read,
// or whose writes the caller checks before it lets them go.
#ifndef COMMON_UNIQUE_FILE_H
#define COMMON_UNIQUE_FILE_H

#include <cstdio>
#include <memory>

namespace slu::internal {

struct FileCloser {
  void operator()(std::FILE *file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens path with fopen's mode; null when it can't be opened.
inline UniqueFile open_file(const char *path, const char *mode) {
  return UniqueFile(path ? std::fopen(path, mode) : nullptr);
}

}  // namespace slu::internal

#endif  // COMMON_UNIQUE_FILE_H

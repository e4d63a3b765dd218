#include "staged_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace slu {

namespace {

// Writes all of bytes to fd, then to the disk.
bool write_all(int fd, const std::string &bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return fsync(fd) == 0;
}

}  // namespace

StagedFiles::~StagedFiles() {
  for (const Staged &file : staged_) unlink(file.temporary.c_str());
}

bool StagedFiles::add(const std::string &name, const std::string &bytes, Failure *failure) {
  const std::filesystem::path folder = std::filesystem::path(name).parent_path();
  const std::string head = (folder.empty() ? std::filesystem::path(".") : folder).string() +
                           "/.slu_make_model." + std::to_string(getpid()) + ".";
  // A name another process or an earlier run holds is passed over.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string temporary = head + std::to_string(next_++);
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) break;
    // Removed with the set from here on, written whole or not.
    staged_.push_back({name, temporary});
    const bool written = write_all(fd, bytes);
    if (close(fd) != 0 || !written) break;
    return true;
  }
  return failed(failure, "can't write in:", name);
}

bool StagedFiles::commit(Failure *failure) {
  for (const Staged &file : staged_) {
    struct stat status;
    if (lstat(file.name.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
      return failed(failure, "can't write in:", file.name);
  }
  while (!staged_.empty()) {
    const Staged &file = staged_.front();
    if (std::rename(file.temporary.c_str(), file.name.c_str()) != 0)
      return failed(failure, "can't write in:", file.name);
    staged_.erase(staged_.begin());
  }
  return true;
}

}  // namespace slu

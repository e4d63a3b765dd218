/*
 * Writes a set of files so that they replace the files of their names together: each is first
 * written whole into a temporary file of its own beside its name, and only commit() renames them.
 * add() records a file in staged_ as soon as its temporary exists, so the destructor removes it
 * even when the write then fails. commit() first refuses names held by folders, then renames in
 * the order added and drops each entry once it is renamed, so the destructor unlinks only the
 * temporaries still waiting.
 */
#include "staged_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace slu::internal {

namespace {

// Writes all of bytes to fd, then to the disk.
bool write_all(int fd, const std::string &bytes) {
  std::size_t done = 0;
  // write() may take fewer bytes than asked, so the loop goes on from done until every byte is
  // written; an interrupted call is retried, while any other failure or a return of 0 ends it with
  // false instead of looping forever.
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return fsync(fd) == 0;
}

}  // namespace

int create_temporary(const std::string &name, const char *program, std::string *temporary) {
  const std::filesystem::path folder = std::filesystem::path(name).parent_path();
  const std::string head = (folder.empty() ? std::filesystem::path(".") : folder).string() + "/." +
                           program + "." + std::to_string(getpid()) + ".";
  // A name that another process or an earlier run holds is passed over.
  static std::atomic<int> next{0};
  // At most 1000 names are tried; only EEXIST moves on to the next number, and any other open()
  // failure returns -1 at once.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    *temporary = head + std::to_string(next++);
    const int fd =
        open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

StagedFiles::~StagedFiles() {
  for (const Staged &file : staged_) unlink(file.temporary.c_str());
}

bool StagedFiles::add(const std::string &name, const std::string &bytes, Failure *failure) {
  std::string temporary;
  const int fd = create_temporary(name, "slu_make_model", &temporary);
  if (fd < 0) return failed(failure, "can't write in:", name);
  // Removed with the set from here on, written whole or not.
  staged_.push_back({name, temporary});
  const bool written = write_all(fd, bytes);
  if (close(fd) != 0 || !written) return failed(failure, "can't write in:", name);
  return true;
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

}  // namespace slu::internal

#include "private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace slu::internal {

namespace {

constexpr int kSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGABRT, SIGXCPU, SIGXFSZ};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// What the handlers see: the folder to remove (empty: none), and the
// actions they replaced (to put back when the folder goes).
char handled_folder[PATH_MAX];
struct sigaction replaced[kSignalCount];
bool handled[kSignalCount];

// Removes the files of the folder at path, then the folder, with system
// calls only: what a signal handler may do.
void remove_folder_now(const char *path) {
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    alignas(struct dirent64) char buffer[4096];
    // Entries removed while the folder is read may hide others: it is read
    // again from the start until a pass removes nothing.
    for (bool removed = true; removed;) {
      removed = false;
      lseek(fd, 0, SEEK_SET);
      for (ssize_t n; (n = getdents64(fd, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < n;) {
          const auto *entry = reinterpret_cast<const struct dirent64 *>(buffer + at);
          at += entry->d_reclen;
          const char *name = entry->d_name;
          if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 &&
              unlinkat(fd, name, 0) == 0)
            removed = true;
        }
      }
    }
    close(fd);
  }
  rmdir(path);
}

void remove_then_end(int signal_number) {
  const int saved = errno;
  if (handled_folder[0] != '\0') remove_folder_now(handled_folder);
  errno = saved;
  // The handler was reset to the default action on entry: the signal, raised
  // again, ends the process as it would have without it.
  raise(signal_number);
}

void handle_signals(const std::string &path) {
  std::memcpy(handled_folder, path.c_str(), path.size() + 1);
  struct sigaction action {};
  action.sa_handler = remove_then_end;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kSignals) sigaddset(&action.sa_mask, signal_number);
  for (int i = 0; i < kSignalCount; ++i) {
    handled[i] = false;
    // A signal that the process was started to ignore stays ignored.
    if (sigaction(kSignals[i], nullptr, &replaced[i]) != 0 || replaced[i].sa_handler == SIG_IGN)
      continue;
    handled[i] = sigaction(kSignals[i], &action, nullptr) == 0;
  }
}

void release_signals() {
  for (int i = 0; i < kSignalCount; ++i) {
    if (handled[i]) sigaction(kSignals[i], &replaced[i], nullptr);
    handled[i] = false;
  }
  handled_folder[0] = '\0';
}

}  // namespace

PrivateFolder::~PrivateFolder() {
  if (path_.empty()) return;
  release_signals();
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool PrivateFolder::make(Failure *failure, const char *stem) {
  const char *base = std::getenv("TMPDIR");
  const std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + stem + "_XXXXXX";
  std::string name = pattern;
  // A folder whose path the handlers can't hold could be left behind.
  if (name.size() >= sizeof handled_folder || mkdtemp(name.data()) == nullptr)
    return failed(failure, "can't write in:", pattern);
  path_ = name;
  handle_signals(path_);
  return true;
}

}  // namespace slu::internal

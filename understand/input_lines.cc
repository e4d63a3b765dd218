#include "input_lines.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "read_again.h"

namespace slu::internal {

namespace {

constexpr std::size_t kReadSize = std::size_t{64} << 10;
// A UTF-8 byte order mark, as editors may write at the start of a file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_stdin(const std::string &file) { return file == "-"; }

// The size of a regular file, or nothing.
bool regular_size(int fd, std::uint64_t *size) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

}  // namespace

InputLines::InputLines(std::vector<std::string> files) : files_(std::move(files)) {
  if (files_.empty()) files_.push_back("-");
  buffer_.resize(kReadSize);
  // The total size, for a progress line: known when every file is regular.
  for (const std::string &file : files_) {
    std::uint64_t size = 0;
    struct stat st;
    const bool regular = is_stdin(file) ? regular_size(STDIN_FILENO, &size)
                                        : stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (!regular) {
      total_bytes_ = 0;
      break;
    }
    total_bytes_ += is_stdin(file) ? size : static_cast<std::uint64_t>(st.st_size);
  }
}

InputLines::~InputLines() {
  if (own_fd_) close(fd_);
}

bool InputLines::open_next(Failure *failure) {
  if (own_fd_) close(fd_);
  fd_ = -1;
  own_fd_ = false;
  if (next_file_ == files_.size()) return false;
  name_ = files_[next_file_++];
  if (is_stdin(name_)) {
    fd_ = STDIN_FILENO;
    name_ = "stdin";
  } else {
    fd_ = open(name_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      failed_ = true;
      return internal::failed(failure, "can't open:", name_);
    }
    own_fd_ = true;
  }
  std::uint64_t size = 0;
  regular_ = regular_size(fd_, &size);
  at_file_start_ = true;
  return true;
}

bool InputLines::fill(Failure *failure) {
  ssize_t n;
  do {
    n = read(fd_, buffer_.data(), buffer_.size());
  } while (n < 0 && read_again(fd_));
  if (n < 0) {
    failed_ = true;
    return internal::failed(failure, "can't read:", name_);
  }
  begin_ = 0;
  end_ = static_cast<std::size_t>(n);
  return n > 0;
}

bool InputLines::next(InputLine *line, Failure *failure) {
  line->text.clear();
  line->too_long = false;
  line->bytes = 0;
  if (failed_) return false;
  bool started = false;  // some bytes of a line were read
  bool first = false;    // the line is the first of its file
  std::size_t keep = 0;  // the bytes of the line kept at most
  for (;;) {
    if (fd_ < 0 && !open_next(failure)) return false;
    if (!started) {
      // The limit is on the text: a "\r" before the "\n", and a byte order
      // mark at the start of a file, are kept beyond it until left out.
      first = at_file_start_;
      keep = kMaxLineBytes + 1 + (first ? kByteOrderMark.size() : 0);
    }
    // The line's end in the buffer, or as much of the line as the buffer
    // holds (kept only up to the limit).
    const char *from = buffer_.data() + begin_;
    const char *newline = static_cast<const char *>(std::memchr(from, '\n', end_ - begin_));
    const std::size_t take = newline ? static_cast<std::size_t>(newline - from) : end_ - begin_;
    if (take > 0) started = true;
    if (take > 0 || newline) at_file_start_ = false;
    line->bytes += take + (newline ? 1 : 0);
    if (!line->too_long) {
      if (line->text.size() + take > keep) {
        line->too_long = true;
        line->text.clear();
        line->text.shrink_to_fit();
      } else {
        line->text.append(from, take);
      }
    }
    begin_ += take;
    if (newline) {
      ++begin_;
      break;
    }
    if (!fill(failure)) {  // the buffer is all taken: read on
      if (failed_) return false;
      // The end of this file: a line without a line end is a line.
      open_next(failure);
      if (failed_) return false;
      if (started) break;
      if (fd_ < 0) return false;
    }
  }
  if (!line->text.empty() && line->text.back() == '\r') line->text.pop_back();
  if (first && std::string_view(line->text).substr(0, kByteOrderMark.size()) == kByteOrderMark)
    line->text.erase(0, kByteOrderMark.size());
  if (line->text.size() > kMaxLineBytes) {
    line->too_long = true;
    line->text.clear();
    line->text.shrink_to_fit();
  }
  return true;
}

bool InputLines::ready() const {
  if (begin_ < end_ && std::memchr(buffer_.data() + begin_, '\n', end_ - begin_)) return true;
  if (fd_ < 0 || regular_) return true;
  pollfd p{fd_, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

bool check_readable(const std::vector<std::string> &files, Failure *failure) {
  for (const std::string &file : files) {
    if (is_stdin(file)) continue;
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failed(failure, "can't open:", file);
    close(fd);
  }
  return true;
}

}  // namespace slu::internal

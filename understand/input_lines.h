// The input of slu_understand: the lines of its files (or of stdin), one
// after the other, read through file descriptors so that the reader knows
// whether a next line is there without waiting for it.
#ifndef UNDERSTAND_INPUT_LINES_H
#define UNDERSTAND_INPUT_LINES_H

#include <cstdint>
#include <string>
#include <vector>

#include "failure.h"

namespace slu::internal {

// The longest line kept, its line end aside: a longer line is read to its
// end but not kept.
constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

// One input line: its text without the line end ("\n", or "\r\n"), and
// without the UTF-8 byte order mark that may begin a file.
struct InputLine {
  std::string text;
  bool too_long = false;  // longer than kMaxLineBytes: text is empty
  std::uint64_t bytes = 0;  // what it took of the input, line end included
};

class InputLines {
 public:
  // Reads the files in order; "-" or no file at all is stdin.
  explicit InputLines(std::vector<std::string> files);
  ~InputLines();
  InputLines(const InputLines &) = delete;
  InputLines &operator=(const InputLines &) = delete;

  // Reads the next line into *line. Returns false at the end of the input,
  // or with *failure set when a file can't be opened ("can't open:") or
  // read ("can't read:"). A last line without a line end is a line.
  bool next(InputLine *line, Failure *failure);
  bool failed() const { return failed_; }

  // Whether next() would return at once: a line is buffered, or the input
  // is a regular file, or it has data (or its end) ready.
  bool ready() const;

  // The input's size in bytes when every file of it is a regular file,
  // else 0.
  std::uint64_t total_bytes() const { return total_bytes_; }

 private:
  bool open_next(Failure *failure);
  // Reads the next bytes of the current file into the (all read) buffer;
  // false at its end or on a read error (failed_ set).
  bool fill(Failure *failure);

  std::vector<std::string> files_;
  std::size_t next_file_ = 0;
  int fd_ = -1;
  bool own_fd_ = false;
  bool regular_ = false;
  bool failed_ = false;
  bool at_file_start_ = false;  // nothing of the current file read yet
  std::string name_;  // of the current file, for messages
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;  // the unread bytes of buffer_
  std::uint64_t total_bytes_ = 0;
};

// Whether each of the files can be opened for reading ("-": stdin); false
// with "can't open:" and the first that can't.
bool check_readable(const std::vector<std::string> &files, Failure *failure);

}  // namespace slu::internal

#endif  // UNDERSTAND_INPUT_LINES_H

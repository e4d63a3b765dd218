// The progress line of a run on files when stderr is a terminal: the
// utterances done, their rate and the time left, rewritten in place.
#ifndef UNDERSTAND_PROGRESS_H
#define UNDERSTAND_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace slu::internal {

// The text of the line after `seconds`, with `done` utterances read from
// `bytes` of an input of `total` bytes.
std::string progress_text(long done, std::uint64_t bytes, std::uint64_t total, double seconds);

class Progress {
 public:
  // Writes on out (stderr); total: the input's size in bytes.
  Progress(std::FILE *out, std::uint64_t total);
  // The state after each answer written; the line is rewritten at most
  // every kInterval.
  void update(long done, std::uint64_t bytes);
  // The last state, then the end of the line.
  void finish();

 private:
  static constexpr std::chrono::milliseconds kInterval{250};
  void write();
  std::FILE *out_;
  std::uint64_t total_;
  std::chrono::steady_clock::time_point start_, last_;
  long done_ = 0;
  std::uint64_t bytes_ = 0;
};

}  // namespace slu::internal

#endif  // UNDERSTAND_PROGRESS_H

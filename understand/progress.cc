/*
 * Draws the progress line. Progress keeps the latest counts given to update, redraws at most once
 * per interval, and finish draws the final state and ends the line. progress_text builds the text,
 * estimating the time left from the share of bytes read so far.
 */
#include "progress.h"

#include <cmath>

namespace slu::internal {

std::string progress_text(long done, std::uint64_t bytes, std::uint64_t total, double seconds) {
  char text[160];
  // With no time elapsed the rate is 0, which avoids a division by zero.
  const double rate = seconds > 0 ? done / seconds : 0;
  // Without a usable share (nothing read yet, the input read to its total, or no time elapsed),
  // the estimate is skipped and the elapsed time is shown instead.
  if (bytes >= total || bytes == 0 || seconds <= 0) {
    std::snprintf(text, sizeof text, "%ld utterances, %.0f/s, %.1f s", done, rate, seconds);
  } else {
    // Assumes bytes keep coming at the same pace: 10 s for 25 of 100 bytes gives 10 × 75 / 25 = 30
    // s, rounded up.
    const double left = seconds * static_cast<double>(total - bytes) / static_cast<double>(bytes);
    std::snprintf(text, sizeof text, "%ld utterances (%.0f%%), %.0f/s, %.0f s left", done,
                  100.0 * static_cast<double>(bytes) / static_cast<double>(total), rate,
                  std::ceil(left));
  }
  return text;
}

Progress::Progress(std::FILE *out, std::uint64_t total)
    : out_(out), total_(total), start_(std::chrono::steady_clock::now()), last_(start_) {}

void Progress::update(long done, std::uint64_t bytes) {
  // The counts are stored even when the line is not redrawn, so finish shows the latest ones.
  done_ = done;
  bytes_ = bytes;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_ < kInterval) return;
  last_ = now;
  write();
}

void Progress::finish() {
  write();
  std::fputc('\n', out_);
  std::fflush(out_);
}

void Progress::write() {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // "\r" goes back to the start of the line, "\033[K" clears what is left.
  std::fprintf(out_, "\r%s\033[K", progress_text(done_, bytes_, total_, seconds).c_str());
  std::fflush(out_);
}

}  // namespace slu::internal

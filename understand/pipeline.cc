#include "pipeline.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace slu::internal {

namespace {

constexpr std::size_t kBatchLines = 256;
constexpr std::size_t kBatchesPerJob = 4;
// Buffers larger than these (a long line, many analyses) are not kept for
// the next batch.
constexpr std::size_t kKeptLineBytes = std::size_t{64} << 10;
constexpr std::size_t kKeptOutputBytes = std::size_t{4} << 20;

// A batch is used again once written: its buffers keep their size, so that
// the run asks the system for memory only at its start.
struct Batch {
  long first_number = 0;
  std::vector<InputLine> lines;
  long count = 0;           // lines
  std::uint64_t bytes = 0;  // of the input they took
  std::string out;
  Tally tally;
  bool done = false;
};

// Fills batch with the lines already there, up to the batch's limits; none
// when the input ended or failed.
void read_batch(InputLines &reader, std::size_t text_limit, long *next_number, Batch *batch,
                Failure *failure) {
  batch->first_number = *next_number;
  batch->count = 0;
  batch->bytes = 0;
  batch->out.clear();
  if (batch->out.capacity() > kKeptOutputBytes) batch->out = std::string();
  batch->tally = Tally();
  batch->done = false;
  std::size_t text_bytes = 0;
  while (static_cast<std::size_t>(batch->count) < kBatchLines && text_bytes < text_limit &&
         (batch->count == 0 || reader.ready())) {
    if (static_cast<std::size_t>(batch->count) == batch->lines.size()) batch->lines.emplace_back();
    InputLine &line = batch->lines[static_cast<std::size_t>(batch->count)];
    if (line.text.capacity() > kKeptLineBytes) line.text = std::string();
    if (!reader.next(&line, failure)) break;
    batch->bytes += line.bytes;
    text_bytes += line.text.size();
    ++batch->count;
  }
  *next_number += batch->count;
}

void handle_batch(const LineHandler &handle, Batch &batch) {
  for (long i = 0; i < batch.count; ++i)
    handle(batch.first_number + i, batch.lines[static_cast<std::size_t>(i)], &batch.out,
           &batch.tally);
}

// Writes the answers of the batches, in the order given, and sums their
// counts.
class Writer {
 public:
  Writer(std::FILE *out, Progress *progress, Tally *tally)
      : out_(out), progress_(progress), tally_(tally) {}

  // False when out can't be written.
  bool write(const Batch &batch) {
    if (std::fwrite(batch.out.data(), 1, batch.out.size(), out_) != batch.out.size() ||
        std::fflush(out_) != 0)
      return false;
    tally_->passed += batch.tally.passed;
    tally_->failed += batch.tally.failed;
    done_ += batch.count;
    bytes_ += batch.bytes;
    if (progress_) progress_->update(done_, bytes_);
    return true;
  }

 private:
  std::FILE *out_;
  Progress *progress_;
  Tally *tally_;
  long done_ = 0;
  std::uint64_t bytes_ = 0;
};

bool write_failure(Failure *failure) { return failed(failure, "can't write in:", "stdout"); }

// The caller's thread reads the batches and `jobs` - 1 threads handle them;
// when `jobs` batches per thread wait to be written, the reading thread
// handles one too, so that `jobs` threads keep the processors busy. The
// thread that finishes the oldest batch not yet written writes it and every
// finished batch after it.
class Pool {
 public:
  Pool(const LineHandler &handle, Writer &writer, int jobs,
       const std::function<void(const std::string &)> &warn)
      : handle_(handle), writer_(writer) {
    int started = 1;  // the calling thread
    try {
      for (; started < jobs; ++started) threads_.emplace_back([this] { work(); });
    } catch (const std::system_error &e) {
      if (warn) {
        warn("only " + std::to_string(started) + " of " + std::to_string(jobs) +
             " threads could start (" + e.code().message() + "): going on with them");
      }
    }
    window_ = kBatchesPerJob * static_cast<std::size_t>(started);
  }

  ~Pool() { close(); }

  // Gives a batch to fill (a written one when there is one) once there is
  // room for it, handling batches meanwhile; null once a write failed.
  std::unique_ptr<Batch> batch_to_fill() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (write_failed_) return nullptr;
      if (unwritten_.size() < window_) break;
      if (todo_.empty()) {
        room_.wait(lock);
      } else {
        handle_next(lock);
      }
    }
    if (written_.empty()) return std::make_unique<Batch>();
    std::unique_ptr<Batch> batch = std::move(written_.back());
    written_.pop_back();
    return batch;
  }

  void add(std::unique_ptr<Batch> batch) {
    std::lock_guard<std::mutex> lock(mutex_);
    todo_.push_back(batch.get());
    unwritten_.push_back(std::move(batch));
    work_.notify_one();
  }

  // Handles what was added, with the threads, and waits for them; false
  // when a write failed.
  bool close() {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      closed_ = true;
      work_.notify_all();
      while (!todo_.empty()) handle_next(lock);
    }
    for (std::thread &thread : threads_) thread.join();
    threads_.clear();
    return !write_failed_;
  }

 private:
  void work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return !todo_.empty() || closed_; });
      if (todo_.empty()) return;
      handle_next(lock);
    }
  }

  // Handles the next batch to handle (lock held, released meanwhile), then
  // writes what can be written unless another thread is writing.
  void handle_next(std::unique_lock<std::mutex> &lock) {
    Batch *batch = todo_.front();
    todo_.pop_front();
    lock.unlock();
    handle_batch(handle_, *batch);
    lock.lock();
    batch->done = true;
    if (writing_) return;  // the writing thread will come to it
    writing_ = true;
    while (!unwritten_.empty() && unwritten_.front()->done) {
      std::unique_ptr<Batch> next = std::move(unwritten_.front());
      unwritten_.pop_front();
      lock.unlock();
      const bool written = write_failed_ ? false : writer_.write(*next);
      lock.lock();
      if (!written) write_failed_ = true;
      written_.push_back(std::move(next));
      room_.notify_one();
    }
    writing_ = false;
  }

  const LineHandler &handle_;
  Writer &writer_;
  std::size_t window_ = 0;  // batches read and not yet written, at most
  std::mutex mutex_;
  std::condition_variable work_, room_;
  std::deque<Batch *> todo_;                      // read, not yet taken
  std::deque<std::unique_ptr<Batch>> unwritten_;  // read, not yet written, in input order
  std::vector<std::unique_ptr<Batch>> written_;   // to be filled again
  bool closed_ = false;
  bool writing_ = false;
  bool write_failed_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

bool run_lines(InputLines &reader, const LineHandler &handle, const PipelineSettings &settings,
               std::FILE *out, Tally *tally, Failure *failure) {
  *tally = Tally();
  Writer writer(out, settings.progress, tally);
  long next_number = settings.first_line;
  if (settings.jobs <= 1) {
    Batch batch;
    for (;;) {
      read_batch(reader, settings.batch_text_bytes, &next_number, &batch, failure);
      if (batch.count == 0) break;
      handle_batch(handle, batch);
      if (!writer.write(batch)) return write_failure(failure);
    }
  } else {
    Pool pool(handle, writer, settings.jobs, settings.warn);
    for (;;) {
      std::unique_ptr<Batch> batch = pool.batch_to_fill();
      if (!batch) break;
      read_batch(reader, settings.batch_text_bytes, &next_number, batch.get(), failure);
      if (batch->count == 0) break;
      pool.add(std::move(batch));
    }
    if (!pool.close()) return write_failure(failure);
  }
  return !reader.failed();
}

}  // namespace slu::internal

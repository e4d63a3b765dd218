// The lines of the input through a handler, in several threads, with the
// answers written in input order: slu_understand's streaming filter.
#ifndef UNDERSTAND_PIPELINE_H
#define UNDERSTAND_PIPELINE_H

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include "failure.h"
#include "input_lines.h"
#include "progress.h"

namespace slu::internal {

// Counts kept by the handler (the passed and failed expectations).
struct Tally {
  long passed = 0;
  long failed = 0;
};

// Appends the answer to one input line (numbered `number`) to *out, and
// counts into *tally. Called from several threads at once.
using LineHandler =
    std::function<void(long number, const InputLine &line, std::string *out, Tally *tally)>;

// The text of the lines of one batch, by default.
constexpr std::size_t kBatchTextBytes = std::size_t{1} << 20;

struct PipelineSettings {
  int jobs = 1;         // threads that run the handler, the reading thread included
  long first_line = 1;  // the number of the first input line
  // The text of one batch: lines are added to a batch while it holds less.
  // An answer many times larger than its line (many analyses of each)
  // asks for less, so that the answers of a batch stay about as large.
  std::size_t batch_text_bytes = kBatchTextBytes;
  Progress *progress = nullptr;
  // Called once, if at all, with a warning: fewer threads than `jobs`
  // could start (the run goes on with those that did).
  std::function<void(const std::string &)> warn;
};

// Reads every line of reader and writes the answers on out in input order.
// Lines are handed out in batches of those already there (at most 256
// lines, and batch_text_bytes of text give or take a line), so that an
// answer is written and flushed as soon as its line and those before it
// are answered and no more input is waiting, and at most 4 batches per
// thread are read and not yet written: memory does not grow with the
// input. When the system refuses a thread (a process or memory limit), the
// run goes on with the threads that started, the calling thread alone if
// need be. Returns false with *failure on a read error or when out can't be
// written ("can't write in:" "stdout").
bool run_lines(InputLines &reader, const LineHandler &handle, const PipelineSettings &settings,
               std::FILE *out, Tally *tally, Failure *failure);

}  // namespace slu::internal

#endif  // UNDERSTAND_PIPELINE_H

// A fatal error on its way up to the program's main, which reports it and
// ends the process. Library code returns these instead of ending the
// process itself, so that callers (tests, other programs, fuzzers) keep
// control.
#ifndef COMMON_FAILURE_H
#define COMMON_FAILURE_H

#include <string>
#include <utility>

namespace slu::internal {

struct Failure {
  // The two parts of an "ERREUR : <message> <detail>" line.
  std::string message;
  std::string detail;
  // When set, message is the whole line as the program writes it, without
  // the "ERREUR : " frame (the compiler's section and sequence checks).
  bool whole_line = false;
  // The input line it stands on, for a failure of the grammar compiler on a
  // grammar line (0: none); the written line does not show it.
  int line = 0;
};

// Sets *failure to the framed form of message and detail and returns false,
// so that a function returning its error can end with
// `return failed(failure, "can't open:", path);`.
inline bool failed(Failure *failure, std::string message, std::string detail) {
  *failure = Failure{std::move(message), std::move(detail), false};
  return false;
}

// Sets *failure to a whole line written as is (with its line end) and
// returns false.
inline bool failed_with_line(Failure *failure, std::string line) {
  *failure = Failure{std::move(line), std::string(), true};
  return false;
}

// Flushes standard output; false with "can't write in: stdout" when what
// was written to it can't all reach it (a full disk, a closed pipe).
bool flush_stdout(Failure *failure);

// Writes the failure's line on standard error and ends the process with the
// fatal exit status: ERREUR for the framed form.
[[noreturn]] void report_failure(const Failure &failure);

}  // namespace slu::internal

#endif  // COMMON_FAILURE_H

// How the compiler's functions fail: fill the caller's Failure and return
// false, in one statement.
#ifndef COMPILER_COMPILE_FAILURE_H
#define COMPILER_COMPILE_FAILURE_H

#include <string>
#include <utility>

#include "failure.h"

// An "ERREUR : <message> <detail>" failure.
inline bool fail(slu::Failure *failure, std::string message, std::string detail) {
  *failure = slu::Failure{std::move(message), std::move(detail), false};
  return false;
}

// A failure written as the whole line `line` (with its line end).
inline bool fail_with_line(slu::Failure *failure, std::string line) {
  *failure = slu::Failure{std::move(line), std::string(), true};
  return false;
}

#endif  // COMPILER_COMPILE_FAILURE_H

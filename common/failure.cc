/*
 * Turns a Failure into its written line and the fatal exit, and checks that standard output was
 * fully written.
 */
#include "failure.h"

#include <cstdio>

#include "erreur.h"

namespace slu::internal {

void report_failure(const Failure &failure) {
  // ERREUR does not return, so only the whole-line form reaches the fputs below.
  if (!failure.whole_line) ERREUR(failure.message.c_str(), failure.detail.c_str());
  std::fputs(failure.message.c_str(), stderr);
  fatal_exit();
}

bool flush_stdout(Failure *failure) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return failed(failure, "can't write in:", "stdout");
  return true;
}

}  // namespace slu::internal

// OpenFst ends the process at an error unless its flag fst_error_fatal is
// off; then it writes its complaint on stderr and marks the result with the
// kError property. The builder's functions turn that mark into a Failure, so
// they switch the flag off while they run.
#ifndef MODEL_FST_ERRORS_H
#define MODEL_FST_ERRORS_H

#include <fst/util.h>

namespace slu::internal {

// Switches OpenFst's fatal errors off for the guard's lifetime.
class NonFatalFstErrors {
 public:
  NonFatalFstErrors() : saved_(FLAGS_fst_error_fatal) { FLAGS_fst_error_fatal = false; }
  ~NonFatalFstErrors() { FLAGS_fst_error_fatal = saved_; }
  NonFatalFstErrors(const NonFatalFstErrors &) = delete;
  NonFatalFstErrors &operator=(const NonFatalFstErrors &) = delete;

 private:
  bool saved_;
};

}  // namespace slu::internal

#endif  // MODEL_FST_ERRORS_H

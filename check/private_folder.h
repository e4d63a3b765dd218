// A program's private folder under the system's temporary folder (TMPDIR,
// else /tmp), where slu_check compiles the grammar and slu_speech_resources
// trains its language model: removed with everything in it
// when the object goes, and also when a signal ends the process while it
// exists (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGABRT as an uncaught exception
// or a failed allocation raises it, SIGXCPU and SIGXFSZ, unless the signal
// is ignored): the handler removes the folder with system calls only, then
// the signal ends the process as it would have. (SIGKILL can't be caught.)
//
// One object at a time per process; the folder holds files only.
#ifndef CHECK_PRIVATE_FOLDER_H
#define CHECK_PRIVATE_FOLDER_H

#include <string>

#include "failure.h"

namespace slu::internal {

class PrivateFolder {
 public:
  PrivateFolder() = default;
  PrivateFolder(const PrivateFolder &) = delete;
  PrivateFolder &operator=(const PrivateFolder &) = delete;
  ~PrivateFolder();

  // Makes the folder "<stem>_XXXXXX" and sets the signal handlers.
  // Returns false with "can't write in:" and the folder's pattern.
  bool make(Failure *failure, const char *stem = "slu_check");
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace slu::internal

#endif  // CHECK_PRIVATE_FOLDER_H

// A set of files that replace the files of the same names all together or
// not at all: a rebuild that fails part way (a full disk, a file-size limit,
// a folder in the way) leaves every previous file as it was, so that a model
// is never left beside the cleaning transducer or section models of another
// build.
//
// Each file is first written whole into a temporary file of its own in the
// folder of its name (create_temporary(); every write, the flush to disk and
// the close checked); when all are written, each is renamed to its name. The
// temporary files that are not renamed are removed when the set goes.
#ifndef MODEL_STAGED_FILES_H
#define MODEL_STAGED_FILES_H

#include <string>
#include <vector>

#include "failure.h"

namespace slu::internal {

// Creates a new, empty temporary file beside name (in its folder) for a
// program: ".<program>.<process id>.<n>", with the first n not taken,
// created exclusively and never through a link, with the permissions a new
// file gets (0666 less the umask). Returns its descriptor and sets
// *temporary to its path, or returns -1 when it can't be created.
int create_temporary(const std::string &name, const char *program, std::string *temporary);

class StagedFiles {
 public:
  StagedFiles() = default;
  StagedFiles(const StagedFiles &) = delete;
  StagedFiles &operator=(const StagedFiles &) = delete;
  ~StagedFiles();

  // Writes bytes into a new temporary file beside name. Returns false with
  // "can't write in:" and name when it can't be created or written whole.
  bool add(const std::string &name, const std::string &bytes, Failure *failure);

  // Renames every temporary file to its name, in the order added. Returns
  // false with "can't write in:" and the name, before any file is renamed,
  // when a name is held by a folder; when a rename fails all the same, the
  // files renamed before it stay.
  bool commit(Failure *failure);

 private:
  struct Staged {
    std::string name;
    std::string temporary;
  };
  std::vector<Staged> staged_;
};

}  // namespace slu::internal

#endif  // MODEL_STAGED_FILES_H

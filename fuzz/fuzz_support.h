// Shared pieces of the fuzz targets.
//
// A fatal error ends a program by design and is no finding. A target whose
// code ends the process on a fatal error (the lexicon library's loaders, the
// engine's init_slu) runs that code under survive_fatal, which installs a
// fatal handler that throws fatal_error instead. (Code that returns its
// errors needs neither.)
#ifndef FUZZ_FUZZ_SUPPORT_H
#define FUZZ_FUZZ_SUPPORT_H

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "erreur.h"

struct fatal_error {};

[[noreturn]] inline void throw_fatal_error() { throw fatal_error{}; }

// Runs f; a fatal error of the code under test ends only this input.
template <typename F>
void survive_fatal(F f) {
  set_fatal_handler(throw_fatal_error);
  try {
    f();
  } catch (const fatal_error &) {
  }
}

// A folder of this process's own for the files a target reads or writes,
// emptied before each input.
// It lies in memory (/dev/shm) where the machine has that.
inline const std::filesystem::path &fresh_scratch_folder() {
  static const std::filesystem::path folder =
      (std::filesystem::is_directory("/dev/shm")
           ? std::filesystem::path("/dev/shm")
           : std::filesystem::temp_directory_path()) /
      ("slu_fuzz_" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// Writes the input to a file of the scratch folder and returns its path.
inline std::string input_file(const uint8_t *data, size_t size,
                              const char *name = "input.txt") {
  const std::string path = (fresh_scratch_folder() / name).string();
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

#endif  // FUZZ_FUZZ_SUPPORT_H

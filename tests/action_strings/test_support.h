// Helpers of the action string producer's tests: scratch folders, files,
// a runner for the built program, and exact-message patterns for death tests.
#ifndef TESTS_ACTION_STRINGS_TEST_SUPPORT_H
#define TESTS_ACTION_STRINGS_TEST_SUPPORT_H

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_files.h"

namespace test_support {

namespace fs = std::filesystem;

using test_files::read_file;
using test_files::ScratchDir;
using test_files::write_file;

struct RunResult {
  int status = -1;  // exit status, or -1 when the program did not exit
  std::string out;
  std::string err;
};

// Runs `program` with `args` in the folder `dir`, with the OpenFst tools'
// folder first on PATH, and collects its exit status and output.
inline RunResult run_program(const std::string &program,
                             const std::vector<std::string> &args,
                             const std::string &dir) {
  const std::string out_path = dir + "/.stdout";
  const std::string err_path = dir + "/.stderr";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) _exit(126);
    dup2(out, 1);
    dup2(err, 2);
    const char *old_path = std::getenv("PATH");
    std::string path = std::string(FST_BIN_DIR) + ":" +
                       (old_path ? old_path : "/usr/bin:/bin");
    setenv("PATH", path.c_str(), 1);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &arg : args) {
      argv.push_back(const_cast<char *>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  RunResult result;
  int wstatus = 0;
  if (pid < 0 || waitpid(pid, &wstatus, 0) != pid) return result;
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  fs::remove(out_path);
  fs::remove(err_path);
  return result;
}

// A death-test pattern that matches exactly `text` on standard error.
inline std::string exactly(const std::string &text) {
  std::string pattern = "^";
  for (char c : text) {
    if (std::string(".[]{}()\\*+?^$|").find(c) != std::string::npos) {
      pattern += '\\';
    }
    pattern += c;
  }
  return pattern + "$";
}

}  // namespace test_support

#endif  // TESTS_ACTION_STRINGS_TEST_SUPPORT_H

// Helpers of the model builder's tests: transducers written in OpenFst's
// text format and a runner for the built programs.
#ifndef TESTS_MODEL_MODEL_TEST_SUPPORT_H
#define TESTS_MODEL_MODEL_TEST_SUPPORT_H

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fst/vector-fst.h>
#include <gtest/gtest.h>

#include "compiler_files.h"
#include "scratch_files.h"

namespace model_test {

namespace fs = std::filesystem;

using test_files::read_file;
using test_files::ScratchDir;
using test_files::write_file;

// A transducer written in OpenFst's text format with numbers on both sides.
inline fst::StdVectorFst text_fst(const std::string &text) {
  fst::StdVectorFst result;
  slu::Failure failure;
  EXPECT_TRUE(slu::compile_text_fst(text, "test", nullptr, nullptr, &result, &failure))
      << failure.detail;
  return result;
}

struct RunResult {
  int status = -1;  // exit status, or -1 when the program did not exit
  std::string out;
  std::string err;
};

// Runs program with args in the folder dir. Its standard input is a pipe
// that stays open, without data, until it ends (a program that waits for
// its input hangs the test); with stdin_text, the pipe carries that text
// and is closed after it. Its standard output goes to stdout_path when
// given (e.g. /dev/full), else it is collected.
inline RunResult run_program(const std::string &program, const std::vector<std::string> &args,
                             const std::string &dir, const std::string *stdin_text = nullptr,
                             const std::string &stdout_path = "") {
  const std::string out_path = stdout_path.empty() ? dir + "/.stdout" : stdout_path;
  const std::string err_path = dir + "/.stderr";
  int input[2];
  if (pipe(input) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(input[1]);
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) _exit(126);
    dup2(input[0], 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(input[0]);
  if (stdin_text) {
    // Small texts only: the pipe's buffer takes them without a reader.
    const ssize_t written = write(input[1], stdin_text->data(), stdin_text->size());
    EXPECT_EQ(written, static_cast<ssize_t>(stdin_text->size()));
    close(input[1]);
  }
  RunResult result;
  int wstatus = 0;
  const bool waited = pid > 0 && waitpid(pid, &wstatus, 0) == pid;
  if (!stdin_text) close(input[1]);
  if (!waited) return result;
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (stdout_path.empty()) {
    result.out = read_file(out_path);
    fs::remove(out_path);
  }
  result.err = read_file(err_path);
  fs::remove(err_path);
  return result;
}

}  // namespace model_test

#endif  // TESTS_MODEL_MODEL_TEST_SUPPORT_H

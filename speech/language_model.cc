// The language model, trained by IRSTLM as a program of its own, and the
// runner of the other programs (t2p, tlm).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "compiler_files.h"
#include "private_folder.h"
#include "speech_parts.h"
#include "staged_files.h"

// Passed to posix_spawnp so that the child gets this process's environment, IRSTLM included.
extern char **environ;

namespace slu::internal {

namespace {

// IRSTLM's programs: in $IRSTLM/bin, as its own scripts find them.
std::string irstlm_program(const char *name) {
  // An unset or empty IRSTLM falls back to the default, so IRSTLM="" gives
  // "/usr/lib/irstlm/bin/tlm".
  const char *home = std::getenv("IRSTLM");
  return std::string(home != nullptr && *home != '\0' ? home : "/usr/lib/irstlm") + "/bin/" + name;
}

bool write_file(const std::string &path, const std::string &bytes, Failure *failure) {
  // O_EXCL makes the open fail when the file already exists, so an existing file is never
  // overwritten.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return failed(failure, "can't write in:", path);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    // A write that returns 0 or an error ends the loop, and the short count fails the check below.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (close(fd) != 0 || done < bytes.size()) return failed(failure, "can't write in:", path);
  return true;
}

}  // namespace

bool run_program(const std::vector<std::string> &argv, const std::string &out,
                 const std::string &err, Failure *failure) {
  const std::string &program = argv.at(0);
  // Both files are truncated. If either open fails, nothing is spawned, but whichever file did
  // open is still closed.
  const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::vector<char *> args;
  // posix_spawnp takes non-const pointers and a null-terminated array. The pointers stay valid
  // while argv lives.
  for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
  args.push_back(nullptr);
  bool ran = false;
  if (out_fd >= 0 && err_fd >= 0) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates onto stdout and stderr lose O_CLOEXEC, so the child keeps only these copies
    // of the two files.
    posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_fd, STDERR_FILENO);
    pid_t pid = 0;
    const bool started =
        posix_spawnp(&pid, program.c_str(), &actions, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Only a normal exit with status 0 counts. A signal or a nonzero status fails.
    ran =
        started && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  if (out_fd >= 0) close(out_fd);
  if (err_fd >= 0) close(err_fd);
  return ran || failed(failure, "can't run:", program);
}

std::string training_text(const std::vector<std::vector<std::string>> &sentences) {
  std::string text;
  for (const std::vector<std::string> &sentence : sentences) {
    // For example, {"turn", "on"} gives the line "<s> turn on </s>".
    text += "<s>";
    for (const std::string &word : sentence) text += " " + word;
    text += " </s>\n";
  }
  return text;
}

bool train_language_model(const std::vector<std::vector<std::string>> &sentences, int order,
                          std::string *arpa, Failure *failure) {
  PrivateFolder folder;
  if (!folder.make(failure, "slu_speech")) return false;
  const std::string training = folder.path() + "/training.txt";
  const std::string model = folder.path() + "/model.arpa";
  const std::string tlm = irstlm_program("tlm");
  // Witten-Bell smoothing, and no n-gram pruned: a phrase the grammar says
  // once is as valid as any.
  if (!write_file(training, training_text(sentences), failure) ||
      !run_program({tlm, "-tr=" + training, "-n=" + std::to_string(order), "-lm=wb", "-ps=no",
                    "-o=" + model},
                   folder.path() + "/tlm.out", folder.path() + "/tlm.err", failure))
    return false;
  // A read error goes to a separate Failure, so the failure reported names tlm and not the model
  // file. A model without "\data\" also counts as tlm writing no model.
  Failure unread;
  if (!read_whole_file(model, arpa, &unread) || arpa->find("\\data\\") == std::string::npos)
    return failed(failure, "can't run:", tlm);
  return true;
}

}  // namespace slu::internal

// Best word string of every action of a section, found by the OpenFst
// command-line tools run through the system shell.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "slu_action_strings.h"
#include "text_scan.h"
#include "unique_file.h"

namespace slu::internal::action_strings {

namespace {

constexpr char kAcceptorText[] = "temp.tmp";
constexpr char kAcceptor[] = "temp.fst";
constexpr char kWords[] = "temp.fst.txt";

// Compiles the acceptor and sorts its arcs, so that it can serve as the
// right operand of the composition.
constexpr char kCompileCommand[] =
    "fstcompile --acceptor temp.tmp | fstarcsort > temp.fst";

// The longest single argument that Linux hands to a program (the command
// goes to the shell as one argument), terminating zero included.
constexpr size_t kMaxShellCommand = 32 * 4096;

// Runs one command line through the shell and waits for it. Its result is
// not used: a failing tool leaves an empty or missing file behind, which the
// caller sees when it reads the file.
bool run_shell(const char *command, Failure *failure) {
  if (!flush_stdout(failure)) return false;
  std::fflush(stderr);
  [[maybe_unused]] int status = std::system(command);
  return true;
}

// Removes the temporary file `name` before it is written anew, so that what
// stands under that name (a symbolic link to another file, the previous
// action's data) is never written through nor read back as this action's.
// A folder, or a name that can't be removed, is a failure.
bool remove_temporary(const char *name, Failure *failure) {
  if (unlink(name) == 0 || errno == ENOENT) return true;
  return failed(failure, "can't write in:", name);
}

// Makes `name` a new, empty file of this run's own: what stood there is
// removed, and the file is created exclusively and never through a link.
// Returns the new file's descriptor, or -1 with "can't write in:" and name.
int create_anew(const char *name, Failure *failure) {
  if (!remove_temporary(name, failure)) return -1;
  const int fd = open(name, O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) failed(failure, "can't write in:", name);
  return fd;
}

// Makes the temporary file `name` new and empty before a shell redirection
// writes into it, so that the shell opens this file and not a link planted
// between the removal and the redirection (in a folder where others may
// create files but not remove this run's, such as a sticky /tmp).
bool claim_temporary(const char *name, Failure *failure) {
  const int fd = create_anew(name, failure);
  if (fd < 0) return false;
  if (close(fd) != 0) return failed(failure, "can't write in:", name);
  return true;
}

// Writes the acceptor of entry `index` into a new "temp.tmp". The file is
// created exclusively and never through a link, and every write and the
// close are checked, so that a full disk or a file-size limit never leaves a
// truncated acceptor for the tools to read.
bool write_acceptor(const ActionList &actions, int section, std::size_t index, Failure *failure) {
  const int fd = create_anew(kAcceptorText, failure);
  if (fd < 0) return false;
  std::FILE *acceptor = fdopen(fd, "w");
  if (!acceptor) {
    close(fd);
    return failed(failure, "can't write in:", kAcceptorText);
  }
  print_fst_section(acceptor, actions, section, index);
  const bool write_failed = std::ferror(acceptor) != 0;
  if (std::fclose(acceptor) != 0 || write_failed)
    return failed(failure, "can't write in:", kAcceptorText);
  return true;
}

// The text, as one shell word, that hands `text` to a command unchanged:
// single-quoted, every embedded single quote written '\''.
std::string shell_quote(std::string_view text) {
  std::string word = "'";
  for (char c : text) {
    if (c == '\'') {
      word += "'\\''";  // close the quoted text, a quoted quote, reopen
    } else {
      word += c;
    }
  }
  word += '\'';
  return word;
}

// The shell command that writes the best path's words for the acceptor
// "temp.fst" into "temp.fst.txt".
std::string best_path_command(const char *fst, const char *dico) {
  return "fstarcsort " + shell_quote(operand_path(fst)) +
         " | fstcompose - temp.fst | fstshortestpath | fsttopsort"
         " | fstproject | fstrmepsilon | fstprint --isymbols=" +
         shell_quote(operand_path(dico)) + " > temp.fst.txt";
}

}  // namespace

int split_fields(char *line, char *fields[MAX_LINE_FIELD]) {
  static const char kSeparators[] = " \t\n\r";
  for (int i = 0; i < MAX_LINE_FIELD; ++i) fields[i] = nullptr;
  int count = 0;
  char *p = line;
  while (true) {
    p += std::strspn(p, kSeparators);
    if (*p == '\0') break;
    char *end = p + std::strcspn(p, kSeparators);
    // The last slot stays null; fields beyond it are ignored.
    if (count == MAX_LINE_FIELD - 1) break;
    fields[count++] = p;
    if (*end == '\0') break;
    *end = '\0';
    p = end + 1;
  }
  return count;
}

void print_fst_section(std::FILE *out, const ActionList &actions, int section,
                       std::size_t index) {
  for (std::size_t j = 0; j < actions.size(); ++j) {
    if (j != index && actions[j].section == section) {
      std::fprintf(out, "0\t0\t%d\n", actions[j].code);
    }
  }
  std::fprintf(out, "0\t1\t%d\n", actions[index].code);
  std::fprintf(out, "1\n");
}

bool process_section(const ActionList &actions, int section, const char *fst, const char *dico,
                     Failure *failure) {
  char ch[kLineBuffer];
  char *t_field[MAX_LINE_FIELD];
  const std::string command = best_path_command(fst, dico);

  for (std::size_t i = 0; i < actions.size(); ++i) {
    if (actions[i].section != section) continue;
    // Composed whole, never cut: a command the shell can't take is refused.
    if (command.size() >= kMaxShellCommand) {
      return failed(failure,
                    "command too long for the shell:", std::to_string(command.size()) + " bytes");
    }

    if (!write_acceptor(actions, section, i, failure)) return false;
    // Each file a command writes is made anew, empty, before it runs: the
    // previous action's data is never read as this action's result, and no
    // link is written through.
    if (!claim_temporary(kAcceptor, failure) ||
        !run_shell(kCompileCommand, failure) ||
        !claim_temporary(kWords, failure) ||
        !run_shell(command.c_str(), failure)) {
      return false;
    }

    UniqueFile words = open_file(kWords, "r");
    if (!words) return failed(failure, "can't read:", kWords);
    // The words are gathered first: a file that opens but can't be read
    // ends the run before the action's text is written, so that standard
    // output holds whole lines only.
    std::string phrase;
    while (std::fgets(ch, sizeof ch, words.get())) {
      // fstprint writes "source destination word action [weight]" for an
      // arc and "state [weight]" for a final state: the third field of a
      // line is the next word of the path.
      if (split_fields(ch, t_field) >= 3) {
        if (!phrase.empty()) phrase += ' ';
        phrase += t_field[2];
      }
    }
    if (std::ferror(words.get())) return failed(failure, "can't read:", kWords);
    std::printf("%s\t%s\n", actions[i].text.c_str(),
                phrase.empty() ? "WARNING" : phrase.c_str());
  }
  return flush_stdout(failure);
}

}  // namespace slu::internal::action_strings

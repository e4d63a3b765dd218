// The runner quiro_slu: command line, reading of the words on stdin, and the
// three engine calls. main() only calls quiro_slu_main(); tests call the
// pieces directly.
#ifndef RUNNER_RUNNER_H
#define RUNNER_RUNNER_H

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "failure.h"
#include "slu_constants.h"

namespace slu::internal::runner {

// Capacity of the word list: a run holds at most MAX_FIELD - 1 words.
constexpr int MAX_FIELD = kMaxUtteranceWords + 1;
// Size of the input line buffer: longer lines are read in parts of 79,999
// bytes.
constexpr int MAX_INPUT_LINE = 80000;

struct RunSettings {
  std::optional<std::string> word_file;
  std::optional<std::string> action_file;
  std::optional<std::string> model_file;
  std::optional<std::string> clean_file;
  int prevn = 0;
  std::optional<std::string> prevword;
  // "-h" stood at an option position: the syntax line is asked for and
  // nothing else was read after it.
  bool help = false;
};

// Reads the command line (argv[0] is the program name) into *settings as
// command_line.h reads it: the four files are required, "-prevn" is a
// number, "-h" stops the walk; the first error in argument order wins. Returns false with
// *failure set on an error. On success either settings->help is set or all
// four files are.
bool parse_run_settings(int argc, char **argv, RunSettings *settings, Failure *failure);

// Appends the words of every line of in to *words, splitting at runs of
// " \t\n\r". Returns false with *failure set at the MAX_FIELD-th word
// ("cste MAX_FIELD too small") or on a read error ("can't read: stdin").
bool read_words(std::FILE *in, std::vector<std::string> *words, Failure *failure);

// The whole run: settings, init_slu, words, count report, run_slu, free_slu.
// The one place where the runner's failures are reported.
int quiro_slu_main(int argc, char **argv);

}  // namespace slu::internal::runner

#endif  // RUNNER_RUNNER_H

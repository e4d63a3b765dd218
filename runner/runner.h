// The runner quiro_slu: command line, reading of the words on stdin, and the
// three engine calls. main() only calls quiro_slu_main(); tests call the
// pieces directly.
#ifndef RUNNER_RUNNER_H
#define RUNNER_RUNNER_H

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace quiro {

// Capacity of the word list: a run holds at most MAX_FIELD - 1 words.
constexpr int MAX_FIELD = 60000;
// Size of the line buffer: longer lines are read in parts of 79,999 bytes.
constexpr int MAX_LINE = 80000;

struct RunSettings {
  std::optional<std::string> word_file;
  std::optional<std::string> action_file;
  std::optional<std::string> model_file;
  std::optional<std::string> clean_file;
  int prevn = 0;
  std::optional<std::string> prevword;
};

// Reads the command line (argv[0] is the program name). "-h" writes the
// syntax line on stderr and exits with status 0; every error ends the
// process through ERREUR. On return all four files are set.
RunSettings parse_run_settings(int argc, char **argv);

// Appends the words of every line of in to words, splitting at runs of
// " \t\n\r". The MAX_FIELD-th word ends the process with
// "cste MAX_FIELD too small".
void read_words(std::FILE *in, std::vector<std::string> &words);

// The whole run: settings, init_slu, words, count report, run_slu, free_slu.
int quiro_slu_main(int argc, char **argv);

}  // namespace quiro

#endif  // RUNNER_RUNNER_H

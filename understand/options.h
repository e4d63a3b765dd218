// The command line of slu_understand.
#ifndef UNDERSTAND_OPTIONS_H
#define UNDERSTAND_OPTIONS_H

#include <optional>
#include <string>
#include <vector>

#include "failure.h"
#include "slu/understand.h"

namespace slu::internal {

struct UnderstandSettings {
  ModelFiles files;
  Request request;  // --nbest, --context
  int jobs = 1;
  bool normalize = false;
  // --input nbest-json: each line is an N-best list (nbest_input.h), not
  // the words of one utterance.
  bool nbest_input = false;
  std::optional<std::string> expect;
  bool exact = false;
  long first_line = 1;
  std::vector<std::string> inputs;  // the FILE arguments; none: stdin
  // --help: the text to print, and nothing else to do.
  bool help = false;
  std::string help_text;
};

// Reads the command line (argv[0]: the program name). The model is given
// by its prefix (--model, or -model) or by its four files, as in quiro_slu
// (-word, -action, -fstmodel, -fstclean) or with two dashes; an option given
// twice keeps its last value. --jobs
// defaults to the number of cores. Returns false
// with *failure set to the parser's one-line complaint and "(see --help)".
bool parse_understand_settings(int argc, const char *const *argv, UnderstandSettings *settings,
                               Failure *failure);

}  // namespace slu::internal

#endif  // UNDERSTAND_OPTIONS_H

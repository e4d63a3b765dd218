// The command line of slu_listen.
#ifndef LISTEN_LISTEN_OPTIONS_H
#define LISTEN_LISTEN_OPTIONS_H

#include <optional>
#include <string>
#include <vector>

#include "failure.h"

namespace slu::internal {

struct ListenSettings {
  std::string model;  // the prefix of the model and of its speech resources
  int nbest = 1;      // hypotheses asked of the recogniser
  std::optional<std::string> expect;
  bool grammar_lm = true;  // --lm grammar (else default)
  std::string acoustic_model;  // --acoustic-model, default the English model
  std::vector<std::string> decoder_options;  // "-name", "value" pairs
  bool verbose = false;
  std::vector<std::string> wavs;  // none, and no --expect: raw samples on stdin
  bool help = false;
  std::string help_text;
};

// Reads the command line; false with *failure set to the parser's
// complaint and "(see --help)".
bool parse_listen_settings(int argc, const char *const *argv, ListenSettings *settings,
                           Failure *failure);

}  // namespace slu::internal

#endif  // LISTEN_LISTEN_OPTIONS_H

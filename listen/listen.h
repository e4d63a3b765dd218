// From speech to analyses: the recogniser's hypotheses of each utterance,
// understood as an N-best list (Understander::understand_nbest).
#ifndef LISTEN_LISTEN_H
#define LISTEN_LISTEN_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "expect.h"
#include "failure.h"
#include "recogniser.h"
#include "slu/understand.h"

namespace slu::internal {

// The recogniser's files for a model: those made from its grammar
// (<prefix>_speech.dic and <prefix>_speech.lm), or the English model's own
// dictionary and language model, with the grammar's pronunciations added
// for the words it lacks when <prefix>_speech.dic is there.
void set_recogniser_files(const std::string &prefix, bool grammar_lm, RecogniserSettings *settings);

// One line of an --expect file: a WAV file, the actions expected of its
// chosen analysis, and what was said when given ("transcript: <words>").
struct SpokenExpectation {
  long line = 0;
  std::string wav;  // relative paths are taken from the file's folder
  Expectation expected;
  std::optional<std::string> transcript;
};

// Reads an --expect file (lines as slu_understand --expect reads them, the
// WAV path first). False with *failure when it can't be read, or a line
// expects nothing without saying (nothing) ("<file>:<line>:" and why).
bool read_spoken_expectations(const std::string &path, std::vector<SpokenExpectation> *out,
                              Failure *failure);

// Continuous mode: reads raw 16 kHz 16-bit samples (host byte order) from
// fd until its end, cuts utterances where the recogniser's voice activity
// detector hears silence, and calls `utterance` with each one's start and
// end (seconds from the start of the input) and its hypotheses as soon as
// it ends. False with *failure on a read or recogniser error.
using UtteranceHandler =
    std::function<bool(double start, double end, const std::vector<Hypothesis> &, Failure *)>;
bool listen_stream(int fd, Recogniser &recogniser, const UtteranceHandler &utterance,
                   Failure *failure);

// The whole program; returns its exit status (fatal errors end it).
int slu_listen_main(int argc, char **argv);

}  // namespace slu::internal

#endif  // LISTEN_LISTEN_H

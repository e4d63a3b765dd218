// PocketSphinx behind a small interface: a decoder made from an acoustic
// model, a pronunciation dictionary and a language model, that turns
// 16 kHz samples into an N-best list of hypotheses.
#ifndef LISTEN_RECOGNISER_H
#define LISTEN_RECOGNISER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "failure.h"
#include "slu/understand.h"

namespace slu::internal {

// The English model of Debian's pocketsphinx-en-us.
constexpr char kEnglishModelDir[] = "/usr/share/pocketsphinx/model/en-us";

struct RecogniserSettings {
  std::string acoustic_model;  // a folder (e.g. <kEnglishModelDir>/en-us)
  std::string dictionary;      // pronunciations, "word phone..." a line
  std::string language_model;  // ARPA text, or PocketSphinx's binary form
  // Pronunciations added to the decoder's dictionary for the words it does
  // not have (none: empty).
  std::string added_words;
  // At most this many distinct hypotheses (1: the best one alone).
  int nbest = 1;
  // More decoder options, as pairs of PocketSphinx's names and values
  // ("-lw", "8"). Applied after the defaults above.
  std::vector<std::string> decoder_options;
  bool verbose = false;  // PocketSphinx's log on stderr (else nowhere)
};

class Recogniser {
 public:
  // Checks the files (can't open:), that every word of an ARPA language
  // model has a pronunciation ("a word of the language model has no
  // pronunciation in <dictionary>:" and the word), and starts the decoder
  // ("the recogniser can't start:" and what it was given). Null with
  // *failure on error.
  static std::unique_ptr<Recogniser> create(const RecogniserSettings &settings, Failure *failure);
  ~Recogniser();
  Recogniser(const Recogniser &) = delete;
  Recogniser &operator=(const Recogniser &) = delete;

  // Decodes one whole utterance. The hypotheses are distinct word
  // strings, the recogniser's best first; its score (natural log) is the
  // highest of the list. No speech found: one empty hypothesis.
  bool decode(const std::int16_t *samples, std::size_t count, std::vector<Hypothesis> *out,
              Failure *failure);

  // Continuous decoding: start(), then process() on each block of samples;
  // in_speech() says whether the recogniser's voice activity detector hears
  // speech at the end of the last block; finish() ends the utterance and
  // gives its hypotheses, as decode() does.
  bool start(Failure *failure);
  bool process(const std::int16_t *samples, std::size_t count, Failure *failure);
  bool in_speech() const;
  bool finish(std::vector<Hypothesis> *out, Failure *failure);

 private:
  struct Impl;
  explicit Recogniser(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The words of an ARPA language model's unigrams, the sentence marks
// (<s>, </s>, <unk>) aside. False with *failure when the file can't be read.
bool arpa_words(const std::string &path, std::vector<std::string> *words, Failure *failure);

}  // namespace slu::internal

#endif  // LISTEN_RECOGNISER_H

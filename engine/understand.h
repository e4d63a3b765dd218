// Understanding of one utterance with an OpenFst model: the pieces of the
// engine behind init_slu / run_slu, callable directly by tests and
// benchmarks.
#ifndef ENGINE_UNDERSTAND_H
#define ENGINE_UNDERSTAND_H

#include <cstdio>
#include <string>
#include <vector>

#include <fst/fstlib.h>

#include "slu_constants.h"

namespace quiro {

// Labels with a fixed meaning in both symbol tables.
constexpr int kEpsilon = slu::kEpsilonLabel;
// On the input side, the joker: a run of words the word table does not know.
// On the output side, the model's mark of words it absorbed without meaning.
constexpr int kJoker = slu::kJokerLabel;
static_assert(kJoker == slu::kAbsorbedMark, "one label serves as joker and mark");

// The utterance as the model reads it: one label per symbol, and for each
// symbol the range [first, last) of the words it stands for (several words
// for a joker).
struct CleanInput {
  std::vector<int> labels;
  std::vector<std::pair<int, int>> spans;
  std::vector<std::string> words;  // every word of the utterance, in order
};

// Maps words to labels with lookup (returns a label, or a value below 2 for
// an unknown word): a run of unknown words becomes one joker, and a joker at
// the end is dropped, as the cleaning transducer requires.
template <class Lookup>
CleanInput clean_input(std::vector<std::string> words, Lookup lookup) {
  CleanInput in;
  in.words = std::move(words);
  const int n = static_cast<int>(in.words.size());
  for (int i = 0; i < n; ++i) {
    const int label = lookup(in.words[i]);
    if (label > kJoker) {
      in.labels.push_back(label);
      in.spans.emplace_back(i, i + 1);
    } else if (!in.labels.empty() && in.labels.back() == kJoker) {
      in.spans.back().second = i + 1;
    } else {
      in.labels.push_back(kJoker);
      in.spans.emplace_back(i, i + 1);
    }
  }
  if (!in.labels.empty() && in.labels.back() == kJoker) {
    in.labels.pop_back();
    in.spans.pop_back();
  }
  return in;
}

// One action of an analysis with the words it stands for.
struct ActionLine {
  int label;
  std::vector<std::string> words;
};

struct Analysis {
  float cost;
  std::vector<ActionLine> actions;
};

// Arc-sorts the model and the cleaning transducer on their input labels
// unless they are known to be sorted: done once, before any utterance.
void prepare_models(fst::StdVectorFst &model, fst::StdVectorFst &clean);

// The nbest best analyses (at least one) with distinct action sequences,
// best first; none when the model does not accept the cleaned input (an
// empty input included).
std::vector<Analysis> understand(const fst::StdVectorFst &model,
                                 const fst::StdVectorFst &clean,
                                 const CleanInput &input, int nbest);

}  // namespace quiro

#endif  // ENGINE_UNDERSTAND_H

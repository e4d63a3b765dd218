// The engine's search: the best analyses of one utterance in an OpenFst
// model, by a lattice of the model's states over the input (lattice.h) and a
// walk back through it for several analyses (nbest_search.h). These are the
// pieces behind init_slu / run_slu, callable directly by tests, benchmarks
// and programs that embed the engine.
//
// Contract for callers:
// - SearchModel::prepare() is called once per pair of models, before any
//   utterance; it reads the two transducers and keeps copies of its own.
// - lattice_search() only reads the SearchModel and its arguments: any number of
//   threads may call it at the same time on one SearchModel. Each thread
//   keeps the working memory of its last call (up to 64 MB) for its next.
//   Each call's time and memory are linear in the input's length (times the
//   model's size), whatever the input and the number of analyses asked:
//     * the best analysis is one pass over the lattice (the model's states
//       reached after each symbol of the input, and the arcs between them);
//     * the search for several analyses with distinct action sequences
//       stops after a work budget (kSearchBudgetPerLatticeArc steps per arc
//       of that lattice, plus kSearchBudgetPerAnalysis steps per analysis
//       asked), keeping the analyses found, best first, and says so.
//   And what one call gives, whatever the input and the model, holds at
//   most kMaxAnswerSize actions and words: the analysis that would go
//   beyond stops the search the same way.
#ifndef ENGINE_LATTICE_SEARCH_H
#define ENGINE_LATTICE_SEARCH_H

#include <string>
#include <utility>
#include <vector>

#include "arc_table.h"
#include "openfst.h"
#include "slu_constants.h"

namespace slu::internal::engine {

// Labels with a fixed meaning in both symbol tables.
constexpr int kEpsilon = kEpsilonLabel;
// On the input side, the joker: a run of words the word table does not know.
// On the output side, the model's mark of words it absorbed without meaning.
constexpr int kJoker = kJokerLabel;
static_assert(kJoker == kAbsorbedMark, "one label serves as joker and mark");

// The most analyses one call gives; a larger number asked is taken as this.
constexpr int kMaxAnalyses = 1000;
// The work budget of the search for several analyses, in steps (one step:
// one arc of the lattice followed back, or one arc of an analysis read out).
constexpr long kSearchBudgetPerLatticeArc = 16;
constexpr long kSearchBudgetPerAnalysis = 256;
// The most that the analyses of one call hold, all together: each action
// counts 1, and each word it stands for 1 more (see analysis_size). This
// bounds the memory of one answer and of its printed text, where the work
// budget alone lets a long input on a wide model give 1,000 analyses of
// thousands of actions each.
constexpr long kMaxAnswerSize = long{1} << 19;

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
  in.labels.reserve(in.words.size());
  in.spans.reserve(in.words.size());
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

// One action of an analysis and the words it stands for: the words
// [first_word, end_word) of CleanInput::words, none for an action that reads
// no word.
struct ActionLine {
  int label;
  int first_word;
  int end_word;
};

// One analysis: a path of the model that reads the input, as its actions.
struct SearchPath {
  float cost;
  std::vector<ActionLine> actions;
};

// The size of an analysis against kMaxAnswerSize: its actions, plus the
// words they stand for.
long analysis_size(const SearchPath &path);

// What one call found.
struct SearchResult {
  std::vector<SearchPath> paths;   // best first, with distinct action sequences
  int asked = 1;                   // analyses asked for, within [1, kMaxAnalyses]
  // The work budget, or kMaxAnswerSize, stopped the search before `asked`
  // analyses were found (possibly before the first).
  bool budget_reached = false;
  long size = 0;                   // the paths' sizes, all together
};

// Adds path to out.paths unless out would then hold more than
// kMaxAnswerSize; then sets out.budget_reached and returns false.
bool keep_analysis(SearchPath path, SearchResult &out);

// Which of the two transducers can't be searched, and why.
struct UnusableModel {
  bool cleaning = false;  // the cleaning transducer, else the model
  const char *reason = "";
};

// The model and the cleaning transducer ready for lattice_search().
class SearchModel {
 public:
  // Copies the two transducers into search tables. A cleaning transducer
  // that passes label strings unchanged (as the compiler's does) stays a
  // filter that each utterance goes through; any other is composed into the
  // model here, once. Returns false, with *why set, when either transducer
  // has a negative weight or a cycle of weight 0 that reads no input.
  static bool prepare(const fst::StdVectorFst &model, const fst::StdVectorFst &clean,
                      SearchModel *out, UnusableModel *why);

  // The transducer that the cleaned labels are searched in.
  const ArcTable &search_table() const { return search_; }
  // Whether the cleaning transducer lets the labels through (buffers: working
  // memory that the caller may keep for its next call).
  bool passes_cleaning(const std::vector<int> &labels, ArcTable::AcceptBuffers &buffers) const {
    return !filtered_ || filter_.accepts(labels, buffers);
  }

 private:
  ArcTable search_;
  ArcTable filter_;
  bool filtered_ = false;
};

// The nbest best analyses with distinct action sequences (nbest below 1 is
// taken as 1, above kMaxAnalyses as kMaxAnalyses), as many as the budgets
// allow; none when the model does not accept the cleaned input (an empty
// input included).
SearchResult lattice_search(const SearchModel &model, const CleanInput &input, int nbest);

// The words of an action, separated by single blanks.
std::string action_words(const ActionLine &action, const CleanInput &input);

}  // namespace slu::internal::engine

#endif  // ENGINE_LATTICE_SEARCH_H

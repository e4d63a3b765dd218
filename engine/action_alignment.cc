/*
 * Walks the model path arc by arc, pairing each arc that reads a word with the next input span, to
 * find the words behind each action.
 */
#include "action_alignment.h"

#include <cstddef>
#include <utility>

namespace slu::internal::engine {

SearchPath align(const ArcTable &model, const std::vector<int> &path, float cost,
                 const CleanInput &in) {
  SearchPath analysis{cost, {}};
  std::size_t symbol = 0;
  int current = -1;
  for (int k : path) {
    const SearchArc &arc = model.arc(k);
    std::pair<int, int> span{0, 0};
    // Epsilon arcs, and arcs reading a word once the spans run out, get {0, 0}.
    if (arc.ilabel != kEpsilon && symbol < in.spans.size()) span = in.spans[symbol++];
    if (arc.olabel > kJoker) {
      analysis.actions.push_back({arc.olabel, span.first, span.first});
      // An action on an epsilon arc leaves current as it was, so later words still extend the
      // earlier action.
      if (arc.ilabel == kEpsilon) continue;
      current = static_cast<int>(analysis.actions.size()) - 1;
    } else if (arc.olabel == kJoker) {
      current = -1;
      continue;
    } else if (arc.ilabel == kEpsilon || current < 0) {
      continue;
    }
    // The words of an action are consecutive: only an absorbed word or
    // another word's action ends them.
    analysis.actions[current].end_word = span.second;
  }
  return analysis;
}

}  // namespace slu::internal::engine

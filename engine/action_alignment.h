// The actions of a path of the model, each with the words of the input it
// stands for.
#ifndef ENGINE_ACTION_ALIGNMENT_H
#define ENGINE_ACTION_ALIGNMENT_H

#include <vector>

#include "arc_table.h"
#include "lattice_search.h"

namespace slu::internal::engine {

// Gives each action of the path (model arcs, in order) the words it stands
// for. A word arc with an action starts that action's words; the word arcs
// with no output after it continue them; a word arc with the mark kJoker
// (absorbed without meaning) ends them. Actions on epsilon arcs stand for no
// word.
SearchPath align(const ArcTable &model, const std::vector<int> &path, float cost,
                 const CleanInput &in);

}  // namespace slu::internal::engine

#endif  // ENGINE_ACTION_ALIGNMENT_H

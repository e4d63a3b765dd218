// The building steps of the understanding model, each on transducers in
// memory (the standard tropical arc: weights are costs, added along a path,
// the cheapest path wins).
//
// The model reads an utterance as a sequence of segments, each reading at
// least one word:
//   - a section's start words (its entry path), giving its entry action;
//   - a section's end words (its exit path), giving its exit action;
//   - the start words, then a walk of the section from its start state;
//   - a walk of a section that starts at any keyword's first word
//     (kKeywordEntryCost more);
//   - one joker (kJokerCost, from the compiler's joker transducer);
//   - one known word that nothing else explains (kFillerCost).
// In the entry and exit paths the action moves from the last word's arc to
// the first one, and the joker and filler segments output kAbsorbedMark, so
// that in the whole model each action stands on the arc of the first word
// it explains and words absorbed without meaning are marked.
//
// understanding_model() puts the segments together:
//   closure+(nonempty o rmepsilon(union of the segments)),
// arcs sorted by input label, where rmepsilon removes only the arcs that read
// and write nothing at no cost: a keyword's skip arcs stay, so that the
// model's size grows with a keyword's length, not with its square.
#ifndef MODEL_MODEL_PARTS_H
#define MODEL_MODEL_PARTS_H

#include <map>
#include <utility>
#include <vector>

#include <fst/symbol-table.h>
#include <fst/vector-fst.h>

namespace slu::internal {

using StdVectorFst = fst::StdVectorFst;

// ---- Entry and exit paths ------------------------------------------------------

// Cuts the entry transducer, a set of chains that leave its start state (one
// per section, its last word's arc carrying the section's entry action),
// into one transducer per section. A chain goes to paths[n] when the last
// action on it is an entry action of section n in section_of_code, with its
// action moved to its first arc (move_action_to_first_arc); a chain of no
// section is left out, and the chains of one section are united. Returns
// false when a state inside a chain has more than one arc, or a chain comes
// back to one of its states: the transducer is not made of chains.
bool entry_paths(const StdVectorFst &entry, const std::map<int, int> &section_of_code,
                 std::map<int, StdVectorFst> *paths);

// On a chain (every state has at most one arc; the path from the start
// state): the last output other than epsilon goes to the first arc, every
// other arc outputs epsilon, and every arc's weight becomes 0. A transducer
// without arcs is left as it is.
void move_action_to_first_arc(StdVectorFst *chain);

// ---- Walks of a section --------------------------------------------------------

// Turns a section transducer into the copy walked in the model: a final
// state without weight that has arcs leaving it (the end of a sequence that
// is not the section's end) gets the final weight kSequenceStopCost. The
// section's own end (final without weight and without arcs) and the final
// states with a weight (the ends of keywords) keep theirs.
void add_sequence_stop_costs(StdVectorFst *section);

// A walk of the section that starts at a keyword: walk with a new start
// state, from which a copy of every arc that reads a word (neither epsilon
// nor the joker) and outputs an action leads where that arc leads, at
// kKeywordEntryCost more.
// Returns false, with entries untouched, when walk has no such arc.
bool keyword_entries(const StdVectorFst &walk, StdVectorFst *entries);

// ---- Absorbed words ---------------------------------------------------------------

// Every arc of the compiler's joker transducer outputs kAbsorbedMark.
void mark_absorbed(StdVectorFst *joker);

// One word of words (its numbers from kFirstGrammarLabel up), output
// kAbsorbedMark, cost kFillerCost. Without such words: no state.
StdVectorFst filler_words(const fst::SymbolTable &words);

// The acceptor of the strings of one or more symbols of words from
// kJokerLabel up (the words said and the joker), arcs sorted.
StdVectorFst nonempty_filter(const fst::SymbolTable &words);

// ---- The whole model ----------------------------------------------------------------

// closure+(nonempty o rmepsilon(union of segments)), arcs sorted by input
// label; the epsilon-only arcs with a cost are kept (see the top of this
// file). Segments without states are skipped; with none left, the result
// has no state. A result with OpenFst's kError property means an operation
// failed (its complaint is on stderr).
StdVectorFst understanding_model(const std::vector<StdVectorFst> &segments,
                                 const StdVectorFst &nonempty);

// ---- Strings model of a section ----------------------------------------------------

// The section transducer with the outputs of foreign (pairs of a code and 0,
// see foreign_actions) relabelled to epsilon.
void keep_section_actions(StdVectorFst *section,
                          const std::vector<std::pair<int, int>> &foreign);

}  // namespace slu::internal

#endif  // MODEL_MODEL_PARTS_H

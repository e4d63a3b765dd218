#include "model_parts.h"

#include <algorithm>
#include <limits>
#include <vector>

#include <fst/arcsort.h>
#include <fst/closure.h>
#include <fst/compose.h>
#include <fst/relabel.h>
#include <fst/rmepsilon.h>
#include <fst/union.h>

#include "fst_errors.h"
#include "slu_constants.h"

namespace slu::internal {

namespace {

using fst::StdArc;
using StateId = StdArc::StateId;
using Label = StdArc::Label;
using Weight = StdArc::Weight;

// The arcs of the chain that leaves first (an arc of another state), in
// order. Returns false when a state of the chain has more than one arc or
// the chain comes back to a state it passed (visited marks the states
// passed, the chain's own source included).
bool follow_chain(const StdVectorFst &fst, const StdArc &first, std::vector<bool> *visited,
                  std::vector<StdArc> *chain) {
  chain->assign(1, first);
  StateId state = first.nextstate;
  for (;;) {
    if ((*visited)[state]) return false;
    (*visited)[state] = true;
    const std::size_t arcs = fst.NumArcs(state);
    if (arcs == 0) return true;
    if (arcs > 1) return false;
    fst::ArcIterator<StdVectorFst> it(fst, state);
    chain->push_back(it.Value());
    state = it.Value().nextstate;
  }
}

// A transducer of two states: the start, and a final state without weight.
constexpr StateId kFirst = 0;
constexpr StateId kSecond = 1;
StdVectorFst two_states() {
  StdVectorFst result;
  result.AddState();
  result.AddState();
  result.SetStart(kFirst);
  result.SetFinal(kSecond, Weight::One());
  return result;
}

// Removes the arcs that read and write nothing at no cost, as rmepsilon
// does, but keeps those with a cost: a keyword's skip arcs. Removing a chain
// of n skip arcs would join each inner word of the keyword to every later
// one (n * n arcs, the model's size and the search's work growing with the
// square of the keyword's length); kept, each costs the search one step.
void remove_free_epsilons(StdVectorFst *fst) {
  // While rmepsilon runs, the costly ones read a label that no arc reads
  // (with none left above the largest, all go, as rmepsilon has them).
  Label largest = kFirstGrammarLabel;
  for (StateId state = 0; state < fst->NumStates(); ++state) {
    for (fst::ArcIterator<StdVectorFst> it(*fst, state); !it.Done(); it.Next())
      largest = std::max(largest, it.Value().ilabel);
  }
  if (largest == std::numeric_limits<Label>::max()) {
    fst::RmEpsilon(fst);
    return;
  }
  const Label kept = largest + 1;
  auto relabel = [fst](Label from, Label to, bool costly_only) {
    for (StateId state = 0; state < fst->NumStates(); ++state) {
      for (fst::MutableArcIterator<StdVectorFst> it(fst, state); !it.Done(); it.Next()) {
        StdArc arc = it.Value();
        if (arc.ilabel != from || arc.olabel != kEpsilonLabel) continue;
        if (costly_only && arc.weight == Weight::One()) continue;
        arc.ilabel = to;
        it.SetValue(arc);
      }
    }
  };
  relabel(kEpsilonLabel, kept, true);
  fst::RmEpsilon(fst);
  relabel(kept, kEpsilonLabel, false);
}

}  // namespace

bool entry_paths(const StdVectorFst &entry, const std::map<int, int> &section_of_code,
                 std::map<int, StdVectorFst> *paths) {
  paths->clear();
  const StateId start = entry.Start();
  if (start == fst::kNoStateId) return true;
  std::vector<StdArc> chain;
  for (fst::ArcIterator<StdVectorFst> first(entry, start); !first.Done(); first.Next()) {
    std::vector<bool> visited(entry.NumStates(), false);
    visited[start] = true;
    if (!follow_chain(entry, first.Value(), &visited, &chain)) return false;
    Label action = fst::kNoLabel;
    for (const StdArc &arc : chain) {
      if (arc.olabel != kEpsilonLabel) action = arc.olabel;
    }
    const auto section = section_of_code.find(action);
    if (section == section_of_code.end()) continue;

    // The chain alone: a path of the start words, without cost.
    StdVectorFst path;
    StateId state = path.AddState();
    path.SetStart(state);
    for (const StdArc &arc : chain) {
      const StateId next = path.AddState();
      path.AddArc(state, StdArc(arc.ilabel, arc.olabel, Weight::One(), next));
      state = next;
    }
    path.SetFinal(state, Weight::One());
    move_action_to_first_arc(&path);
    const auto [slot, inserted] = paths->try_emplace(section->second, path);
    if (!inserted) fst::Union(&slot->second, path);
  }
  return true;
}

void move_action_to_first_arc(StdVectorFst *chain) {
  const StateId start = chain->Start();
  if (start == fst::kNoStateId) return;
  // A chain passes each state once: at most NumStates() arcs.
  const StateId steps = chain->NumStates();
  Label action = kEpsilonLabel;
  StateId state = start;
  for (StateId step = 0; step < steps && chain->NumArcs(state) > 0; ++step) {
    fst::ArcIterator<StdVectorFst> it(*chain, state);
    if (it.Value().olabel != kEpsilonLabel) action = it.Value().olabel;
    state = it.Value().nextstate;
  }
  state = start;
  for (StateId step = 0; step < steps && chain->NumArcs(state) > 0; ++step) {
    fst::MutableArcIterator<StdVectorFst> it(chain, state);
    StdArc arc = it.Value();
    arc.olabel = step == 0 ? action : kEpsilonLabel;
    arc.weight = Weight::One();
    it.SetValue(arc);
    state = arc.nextstate;
  }
}

void add_sequence_stop_costs(StdVectorFst *section) {
  for (StateId state = 0; state < section->NumStates(); ++state) {
    if (section->Final(state) == Weight::One() && section->NumArcs(state) > 0)
      section->SetFinal(state, Weight(kSequenceStopCost));
  }
}

bool keyword_entries(const StdVectorFst &walk, StdVectorFst *entries) {
  std::vector<StdArc> copies;
  for (StateId state = 0; state < walk.NumStates(); ++state) {
    for (fst::ArcIterator<StdVectorFst> it(walk, state); !it.Done(); it.Next()) {
      const StdArc &arc = it.Value();
      if (arc.ilabel == kEpsilonLabel || arc.ilabel == kJokerLabel ||
          arc.olabel == kEpsilonLabel)
        continue;
      copies.emplace_back(arc.ilabel, arc.olabel,
                          fst::Times(arc.weight, Weight(kKeywordEntryCost)), arc.nextstate);
    }
  }
  if (copies.empty()) return false;
  *entries = walk;
  const StateId start = entries->AddState();
  entries->SetStart(start);
  for (const StdArc &arc : copies) entries->AddArc(start, arc);
  return true;
}

void mark_absorbed(StdVectorFst *joker) {
  for (StateId state = 0; state < joker->NumStates(); ++state) {
    for (fst::MutableArcIterator<StdVectorFst> it(joker, state); !it.Done(); it.Next()) {
      StdArc arc = it.Value();
      arc.olabel = kAbsorbedMark;
      it.SetValue(arc);
    }
  }
}

StdVectorFst filler_words(const fst::SymbolTable &words) {
  StdVectorFst filler = two_states();
  for (const auto &symbol : words) {
    if (symbol.Label() >= kFirstGrammarLabel)
      filler.AddArc(kFirst, StdArc(symbol.Label(), kAbsorbedMark, Weight(kFillerCost), kSecond));
  }
  if (filler.NumArcs(kFirst) == 0) return StdVectorFst();
  return filler;
}

StdVectorFst nonempty_filter(const fst::SymbolTable &words) {
  // The first state before any symbol, the second after one or more.
  StdVectorFst filter = two_states();
  for (const auto &symbol : words) {
    const Label label = symbol.Label();
    if (label < kJokerLabel) continue;
    filter.AddArc(kFirst, StdArc(label, label, Weight::One(), kSecond));
    filter.AddArc(kSecond, StdArc(label, label, Weight::One(), kSecond));
  }
  // An acceptor sorted on one side is sorted on the other: composition can
  // then match on either side.
  fst::ArcSort(&filter, fst::ILabelCompare<StdArc>());
  fst::ArcSort(&filter, fst::OLabelCompare<StdArc>());
  return filter;
}

StdVectorFst understanding_model(const std::vector<StdVectorFst> &segments,
                                 const StdVectorFst &nonempty) {
  const NonFatalFstErrors guard;
  StdVectorFst all;
  for (const StdVectorFst &segment : segments) {
    if (segment.Start() == fst::kNoStateId) continue;
    if (all.Start() == fst::kNoStateId) {
      all = segment;
    } else {
      fst::Union(&all, segment);
    }
  }
  if (all.Start() == fst::kNoStateId) return all;
  remove_free_epsilons(&all);
  fst::ArcSort(&all, fst::ILabelCompare<StdArc>());
  StdVectorFst model;
  fst::Compose(nonempty, all, &model);
  fst::Closure(&model, fst::CLOSURE_PLUS);
  fst::ArcSort(&model, fst::ILabelCompare<StdArc>());
  return model;
}

void keep_section_actions(StdVectorFst *section,
                          const std::vector<std::pair<int, int>> &foreign) {
  const std::vector<std::pair<Label, Label>> no_change;
  fst::Relabel(section, no_change, foreign);
}

}  // namespace slu::internal

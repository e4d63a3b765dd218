#include "understand.h"

#include <algorithm>
#include <set>
#include <utility>

namespace quiro {

namespace {

using fst::StdArc;
using fst::StdVectorFst;
using Weight = fst::TropicalWeight;
using StateId = StdArc::StateId;

// One complete path: its arcs in order and its cost (final weight included).
struct Path {
  std::vector<StdArc> arcs;
  Weight cost;
};

StdVectorFst linear_acceptor(const std::vector<int> &labels) {
  StdVectorFst a;
  StateId s = a.AddState();
  a.SetStart(s);
  for (int label : labels) {
    const StateId next = a.AddState();
    a.AddArc(s, StdArc(label, label, Weight::One(), next));
    s = next;
  }
  a.SetFinal(s, Weight::One());
  return a;
}

// Every path of an acyclic FST, by depth-first search from its start, best
// first. The search keeps its own stack: a path is as long as the input, tens
// of thousands of arcs.
std::vector<Path> all_paths(const StdVectorFst &f) {
  std::vector<Path> out;
  if (f.Start() == fst::kNoStateId) return out;
  struct Frame {
    StateId state;
    std::size_t next_arc;
    Weight cost;  // of the arcs from the start to this state
  };
  std::vector<Frame> stack;
  std::vector<StdArc> arcs;  // the arcs from the start to the top frame's state
  auto enter = [&](StateId s, Weight cost) {
    const Weight final_weight = f.Final(s);
    if (final_weight != Weight::Zero()) out.push_back({arcs, fst::Times(cost, final_weight)});
    stack.push_back({s, 0, cost});
  };
  enter(f.Start(), Weight::One());
  while (!stack.empty()) {
    Frame &top = stack.back();
    if (top.next_arc == f.NumArcs(top.state)) {
      stack.pop_back();
      if (!stack.empty()) arcs.pop_back();
      continue;
    }
    fst::ArcIterator<StdVectorFst> it(f, top.state);
    it.Seek(top.next_arc++);
    const StdArc arc = it.Value();
    arcs.push_back(arc);
    enter(arc.nextstate, fst::Times(top.cost, arc.weight));
  }
  std::stable_sort(out.begin(), out.end(), [](const Path &a, const Path &b) {
    return a.cost.Value() < b.cost.Value();
  });
  return out;
}

// The best path of the lattice, if it has one.
bool best_path(const StdVectorFst &lattice, Path &path) {
  StdVectorFst best;
  fst::ShortestPath(lattice, &best, 1);
  std::vector<Path> paths = all_paths(best);
  if (paths.empty()) return false;
  path = std::move(paths.front());
  return true;
}

std::vector<int> action_sequence(const Path &path) {
  std::vector<int> seq;
  for (const StdArc &arc : path.arcs) {
    if (arc.olabel > kJoker) seq.push_back(arc.olabel);
  }
  return seq;
}

// Gives each action of the path the words it stands for. A word arc with an
// action starts that action's words; the word arcs with no output after it
// continue them; a word arc with the mark kJoker (absorbed without meaning)
// ends them. Actions on epsilon arcs stand for no word.
Analysis align(const Path &path, const CleanInput &in) {
  Analysis analysis{path.cost.Value(), {}};
  std::size_t symbol = 0;
  int current = -1;
  for (const StdArc &arc : path.arcs) {
    std::pair<int, int> span{0, 0};
    if (arc.ilabel != kEpsilon && symbol < in.spans.size()) span = in.spans[symbol++];
    if (arc.olabel > kJoker) {
      analysis.actions.push_back({static_cast<int>(arc.olabel), {}});
      if (arc.ilabel == kEpsilon) continue;
      current = static_cast<int>(analysis.actions.size()) - 1;
    } else if (arc.olabel == kJoker) {
      current = -1;
      continue;
    } else if (arc.ilabel == kEpsilon || current < 0) {
      continue;
    }
    std::vector<std::string> &words = analysis.actions[current].words;
    for (int i = span.first; i < span.second; ++i) words.push_back(in.words[i]);
  }
  return analysis;
}

// The best path of the lattice whose action sequence is seq: the lattice is
// composed on its output side with an acceptor of seq that lets the mark
// kJoker through anywhere.
bool best_path_with_actions(const StdVectorFst &lattice, const std::vector<int> &seq,
                            Path &path) {
  StdVectorFst want = linear_acceptor(seq);
  for (StateId s = 0; s < want.NumStates(); ++s)
    want.AddArc(s, StdArc(kJoker, kJoker, Weight::One(), s));
  fst::ArcSort(&want, fst::ILabelCompare<StdArc>());
  StdVectorFst constrained;
  fst::Compose(lattice, want, &constrained);
  return best_path(constrained, path);
}

// The exact search for the lattice's nbest best distinct action sequences:
// determinizing its action strings keeps one path per sequence, and each
// sequence's best path is then searched among the paths no costlier than it.
// Removing the epsilons of the action strings costs time quadratic in the
// input's length, so this serves only small lattices.
std::vector<Analysis> distinct_by_determinization(const StdVectorFst &lattice,
                                                  const CleanInput &in, int nbest) {
  std::vector<Analysis> out;
  StdVectorFst actions(lattice);
  fst::Project(&actions, fst::ProjectType::OUTPUT);
  const std::vector<std::pair<StdArc::Label, StdArc::Label>> unmark{{kJoker, kEpsilon}};
  fst::Relabel(&actions, unmark, unmark);
  fst::RmEpsilon(&actions);
  StdVectorFst nb;
  fst::ShortestPath(actions, &nb, nbest, /*unique=*/true);
  const std::vector<Path> sequences = all_paths(nb);
  for (const Path &p : sequences) {
    const Weight above_best(p.cost.Value() - sequences.front().cost.Value() + 0.01f);
    StdVectorFst pruned;
    fst::Prune(lattice, &pruned,
               fst::PruneOptions<StdArc, fst::AnyArcFilter<StdArc>>(
                   above_best, fst::kNoStateId, fst::AnyArcFilter<StdArc>()));
    Path path;
    if (best_path_with_actions(pruned, action_sequence(p), path)) out.push_back(align(path, in));
  }
  return out;
}

// The nbest best analyses with distinct action sequences.
//
// The n-shortest-path search lists paths by increasing cost, so the first
// path met of each action sequence is that sequence's best path, and the
// first nbest sequences met are the nbest best ones: in time linear in the
// lattice. Several paths may share a sequence (the same actions with words
// absorbed another way), so the search widens until it has met nbest
// sequences or listed every path, within a budget of listed arcs. Past the
// budget, a small lattice gets the exact search by determinization; a large
// one keeps the sequences met.
std::vector<Analysis> distinct_analyses(const StdVectorFst &lattice, const CleanInput &in,
                                        int nbest) {
  constexpr long kListedArcBudget = 1000000;
  constexpr int kExactSearchMaxStates = 20000;
  const long path_length = static_cast<long>(in.labels.size()) + 1;
  const long max_wanted = std::max(1L, kListedArcBudget / path_length);
  std::vector<Analysis> out;
  for (long wanted = std::min(4L * nbest, max_wanted);; wanted = std::min(4 * wanted, max_wanted)) {
    StdVectorFst nb;
    fst::ShortestPath(lattice, &nb, static_cast<int>(wanted));
    const std::vector<Path> paths = all_paths(nb);
    out.clear();
    std::set<std::vector<int>> seen;
    for (const Path &p : paths) {
      if (static_cast<int>(out.size()) == nbest) break;
      if (seen.insert(action_sequence(p)).second) out.push_back(align(p, in));
    }
    if (static_cast<int>(out.size()) == nbest || static_cast<long>(paths.size()) < wanted)
      return out;
    if (wanted == max_wanted) break;
  }
  if (lattice.NumStates() <= kExactSearchMaxStates &&
      lattice.Properties(fst::kAcyclic, true)) {
    return distinct_by_determinization(lattice, in, nbest);
  }
  return out;
}

}  // namespace

void prepare_models(fst::StdVectorFst &model, fst::StdVectorFst &clean) {
  for (StdVectorFst *f : {&model, &clean}) {
    if (!f->Properties(fst::kILabelSorted, false)) {
      fst::ArcSort(f, fst::ILabelCompare<StdArc>());
    }
  }
}

std::vector<Analysis> understand(const fst::StdVectorFst &model,
                                 const fst::StdVectorFst &clean,
                                 const CleanInput &input, int nbest) {
  if (input.labels.empty()) return {};
  const StdVectorFst acceptor = linear_acceptor(input.labels);
  StdVectorFst cleaned;
  fst::Compose(acceptor, clean, &cleaned);
  if (cleaned.Start() == fst::kNoStateId) return {};
  StdVectorFst lattice;
  fst::Compose(cleaned, model, &lattice);
  if (lattice.Start() == fst::kNoStateId) return {};
  if (nbest > 1) return distinct_analyses(lattice, input, nbest);
  Path path;
  if (!best_path(lattice, path)) return {};
  return {align(path, input)};
}

}  // namespace quiro

#include "arc_table.h"

#include <algorithm>

namespace slu::internal::engine {

ArcTable::ArcTable(const fst::StdVectorFst &f) {
  const int states = f.NumStates();
  start_ = f.Start();
  final_.reserve(states);
  first_.reserve(states + 1);
  arcs_.reserve(fst::CountArcs(f));
  for (int s = 0; s < states; ++s) {
    const float final_weight = f.Final(s).Value();
    final_.push_back(final_weight);
    const std::size_t begin = arcs_.size();
    for (fst::ArcIterator<fst::StdVectorFst> it(f, s); !it.Done(); it.Next()) {
      const fst::StdArc &a = it.Value();
      if (a.weight.Value() == kInfinity) continue;
      arcs_.push_back({a.ilabel, a.olabel, a.weight.Value(), a.nextstate});
      if (a.ilabel == 0) has_epsilon_arcs_ = true;
    }
    const auto by_input = [](const SearchArc &x, const SearchArc &y) { return x.ilabel < y.ilabel; };
    if (!std::is_sorted(arcs_.begin() + begin, arcs_.end(), by_input))
      std::stable_sort(arcs_.begin() + begin, arcs_.end(), by_input);
    first_.push_back(static_cast<int>(arcs_.size()));
  }
  index_states();
}

void ArcTable::index_states() {
  // Every state of kDenseMinArcs arcs or more, while the indices stay within
  // a few times the arcs' memory.
  constexpr int kDenseMinArcs = 32;
  const std::size_t max_size = 2 * arcs_.size() + 1024;
  index_of_.assign(num_states(), -1);
  for (int s = 0; s < num_states(); ++s) {
    if (first_[s + 1] - first_[s] < kDenseMinArcs || arcs_[first_[s]].ilabel < 0) continue;
    // In std::size_t: the largest label may be as large as an int goes.
    const std::size_t entries = static_cast<std::size_t>(arcs_[first_[s + 1] - 1].ilabel) + 2;
    if (dense_.size() + entries > max_size) continue;
    const int labels = static_cast<int>(entries);
    index_of_[s] = static_cast<int>(dense_.size());
    dense_.resize(dense_.size() + labels);
    int k = first_[s];
    for (int l = 0; l < labels; ++l) {
      while (k < first_[s + 1] && arcs_[k].ilabel < l) ++k;
      dense_[index_of_[s] + l] = k;
    }
  }
}

std::pair<int, int> ArcTable::arcs_reading(int s, int label) const {
  if (const int index = index_of_[s]; index >= 0) {
    // The labels of s are below the last entry of its index.
    const int last = first_[s + 1];
    if (label > arcs_[last - 1].ilabel) return {last, last};
    return {dense_[index + label], dense_[index + label + 1]};
  }
  const auto begin = arcs_.begin() + first_[s];
  const auto end = arcs_.begin() + first_[s + 1];
  // Epsilon, the smallest label, comes first.
  const auto lo = label == 0 ? begin
                             : std::lower_bound(begin, end, label, [](const SearchArc &a, int l) {
                                 return a.ilabel < l;
                               });
  auto hi = lo;
  while (hi != end && hi->ilabel == label) ++hi;
  return {static_cast<int>(lo - arcs_.begin()), static_cast<int>(hi - arcs_.begin())};
}

bool ArcTable::is_identity_filter() const {
  for (const SearchArc &a : arcs_) {
    if (a.ilabel != a.olabel || a.ilabel == 0 || a.weight != 0) return false;
  }
  for (float w : final_) {
    if (w != 0 && w != kInfinity) return false;
  }
  return true;
}

bool ArcTable::accepts(const std::vector<int> &labels, AcceptBuffers &buffers) const {
  if (start_ < 0) return false;
  std::vector<int> &current = buffers.current, &next = buffers.next;
  current.assign(1, start_);
  for (int label : labels) {
    next.clear();
    for (int s : current) {
      const auto [first, last] = arcs_reading(s, label);
      for (int k = first; k < last; ++k) next.push_back(arcs_[k].nextstate);
    }
    std::sort(next.begin(), next.end());
    next.erase(std::unique(next.begin(), next.end()), next.end());
    if (next.empty()) return false;
    current.swap(next);
  }
  return std::any_of(current.begin(), current.end(),
                     [this](int s) { return final_[s] != kInfinity; });
}

const char *ArcTable::unusable_reason() const {
  for (const SearchArc &a : arcs_) {
    if (a.weight < 0) return "negative weight";
  }
  for (float w : final_) {
    if (w < 0) return "negative weight";
  }
  // A cycle of weight 0 that reads no input runs through arcs of weight 0
  // that read no input only (no weight is negative): the graph of those arcs
  // must be acyclic. Kahn's algorithm takes away the states that no such arc
  // enters, then those arcs, until nothing or a cycle is left.
  const int states = num_states();
  std::vector<int> entering(states, 0);
  auto free_epsilon = [](const SearchArc &a) { return a.ilabel == 0 && a.weight == 0; };
  for (const SearchArc &a : arcs_) {
    if (free_epsilon(a)) ++entering[a.nextstate];
  }
  std::vector<int> ready;
  for (int s = 0; s < states; ++s) {
    if (entering[s] == 0) ready.push_back(s);
  }
  int removed = 0;
  while (!ready.empty()) {
    const int s = ready.back();
    ready.pop_back();
    ++removed;
    for (int k = first_[s]; k < first_[s + 1] && arcs_[k].ilabel == 0; ++k) {
      if (free_epsilon(arcs_[k]) && --entering[arcs_[k].nextstate] == 0)
        ready.push_back(arcs_[k].nextstate);
    }
  }
  return removed == states ? nullptr : "cycle of weight 0 that reads no word";
}

}  // namespace slu::internal::engine

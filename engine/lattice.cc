/*
 * Builds a layered lattice over the model: layer 0 holds the start state, and each input label
 * adds a layer of the states reached by reading it, closed under epsilon arcs. A layer keeps one
 * node per model state, with its cheapest cost and its back step {from node, arc} in lattice.back,
 * numbered globally as begin_ plus its index in the layer. With keep_steps, node costs and all
 * steps are kept too; best_path follows back steps from the cheapest final node.
 */
#include "lattice.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "slu_constants.h"

namespace slu::internal::engine {

bool LatticeBuilder::build(const ArcTable &model, bool keep_steps, const std::vector<int> &labels,
                           Lattice &lattice) {
  model_ = &model;
  keep_steps_ = keep_steps;
  lattice_ = &lattice;
  if (model_->start() < 0) return false;
  // in_first starts at 0, so the steps entering node v are in_steps[in_first[v], in_first[v + 1]).
  if (keep_steps_) lattice_->in_first.push_back(0);
  begin_layer();
  // A from of -1 marks the start node and stops best_path's walk.
  add_node(model_->start(), 0, {-1, -1});
  end_layer();
  for (int label : labels) {
    // Node i of the previous layer is global node previous_begin + i.
    states_.swap(previous_states_);
    costs_.swap(previous_costs_);
    const int previous_begin = begin_;
    begin_layer();
    for (int i = 0; i < static_cast<int>(previous_states_.size()); ++i) {
      const auto [first, last] = model_->arcs_reading(previous_states_[i], label);
      for (int k = first; k < last; ++k)
        relax(previous_begin + i, k, previous_costs_[i] + model_->arc(k).weight);
    }
    // No state can read this label, so the input has no path.
    if (states_.empty()) return false;
    end_layer();
  }
  lattice_->last_layer = begin_;
  lattice_->last_states = states_;
  for (int i = 0; i < static_cast<int>(states_.size()); ++i) {
    const float final_weight = model_->final_weight(states_[i]);
    if (final_weight == ArcTable::kInfinity) continue;
    const float cost = costs_[i] + final_weight;
    // Strict < keeps the first node found among equal costs.
    if (lattice_->best_final < 0 || cost < lattice_->best_cost) {
      lattice_->best_final = begin_ + i;
      lattice_->best_cost = cost;
    }
  }
  return lattice_->best_final >= 0;
}

std::size_t LatticeBuilder::bytes() const {
  return (states_.capacity() + previous_states_.capacity() + count_.capacity()) * sizeof(int) +
         (costs_.capacity() + previous_costs_.capacity()) * sizeof(float) +
         pending_.capacity() * sizeof(pending_[0]) + index_.bytes() +
         queue_.capacity() * sizeof(queue_[0]);
}

void LatticeBuilder::begin_layer() {
  begin_ = lattice_->back.size();
  states_.clear();
  costs_.clear();
  index_.clear();
  pending_.clear();
}

int LatticeBuilder::find(int state) {
  const int size = static_cast<int>(states_.size());
  // Small layers are scanned; a larger one gets a hash index built once, which add_node keeps up
  // to date until begin_layer clears it.
  if (size <= kScanMax) {
    for (int i = 0; i < size; ++i) {
      if (states_[i] == state) return i;
    }
    return -1;
  }
  if (index_.size() == 0) {
    for (int i = 0; i < size; ++i) index_.find_or_add(static_cast<std::uint32_t>(states_[i]), i);
  }
  return index_.find(static_cast<std::uint32_t>(state));
}

int LatticeBuilder::add_node(int state, float cost, Step back) {
  const int i = static_cast<int>(states_.size());
  if (index_.size() > 0) index_.find_or_add(static_cast<std::uint32_t>(state), i);
  states_.push_back(state);
  costs_.push_back(cost);
  lattice_->back.push_back(back);
  return i;
}

int LatticeBuilder::relax(int from, int arc, float cost) {
  const int state = model_->arc(arc).nextstate;
  int i = find(state);
  int improved = -1;
  if (i < 0) {
    i = improved = add_node(state, cost, {from, arc});
  } else if (cost < costs_[i]) {
    costs_[i] = cost;
    lattice_->back[begin_ + i] = {from, arc};
    improved = i;
  }
  if (keep_steps_) pending_.push_back({i, {from, arc}});
  return improved;
}

void LatticeBuilder::end_layer() {
  if (model_->has_epsilon_arcs()) close_layer();
  if (!keep_steps_) return;
  const int size = static_cast<int>(states_.size());
  for (int i = 0; i < size; ++i) lattice_->cost.push_back(costs_[i]);
  // The layer's steps by the node they enter, in the order they were made.
  count_.assign(size + 1, 0);
  // Counting sort: for steps into nodes 1, 0, 1 of a two-node layer, count_ becomes [0, 1, 3], and
  // the steps land at base+1, base+0, base+2.
  for (const auto &p : pending_) ++count_[p.first + 1];
  for (int i = 0; i < size; ++i) count_[i + 1] += count_[i];
  const int base = lattice_->in_steps.size();
  for (int i = 0; i < size; ++i) lattice_->in_first.push_back(base + count_[i + 1]);
  for (std::size_t k = 0; k < pending_.size(); ++k) lattice_->in_steps.push_back({});
  for (const auto &p : pending_) lattice_->in_steps[base + count_[p.first]++] = p.second;
}

void LatticeBuilder::close_layer() {
  queue_.clear();
  for (int i = 0; i < static_cast<int>(states_.size()); ++i) {
    if (model_->reads_epsilon(states_[i])) push(costs_[i], i);
  }
  while (!queue_.empty()) {
    std::pop_heap(queue_.begin(), queue_.end(), std::greater<>());
    const auto [cost, i] = queue_.back();
    queue_.pop_back();
    if (cost > costs_[i]) continue;  // reached more cheaply since
    const auto [first, last] = model_->arcs_reading(states_[i], kEpsilonLabel);
    for (int k = first; k < last; ++k) {
      const int to = relax(begin_ + i, k, cost + model_->arc(k).weight);
      // Only a node made new or cheaper is pushed again, and only if it has epsilon arcs to
      // follow.
      if (to >= 0 && model_->reads_epsilon(states_[to])) push(costs_[to], to);
    }
  }
}

void LatticeBuilder::push(float cost, int i) {
  queue_.emplace_back(cost, i);
  std::push_heap(queue_.begin(), queue_.end(), std::greater<>());
}

std::vector<int> best_path(const Lattice &lattice) {
  std::vector<int> path;
  // Requires best_final >= 0, as a successful build leaves it.
  for (int v = lattice.best_final; lattice.back[v].from >= 0; v = lattice.back[v].from)
    path.push_back(lattice.back[v].arc);
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace slu::internal::engine

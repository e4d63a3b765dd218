/*
 * Finds the nbest cheapest analyses with distinct action sequences by a best-first walk back
 * through a lattice built with its steps kept. run points the search at the model, lattice and
 * input, and empties every container while keeping its memory. search seeds the queue with one
 * item per final node, pops items by estimate, and extends each through every lattice step into
 * its node. Items form a tree through their parent links, and suffixes_ interns their action
 * sequences. The done lists, written by mark_done and read by extend, cut repeated node and
 * sequence pairs.
 */
#include "nbest_search.h"

#include <algorithm>
#include <cstdint>

#include "action_alignment.h"

namespace slu::internal::engine {

void NbestSearch::run(const ArcTable &model, const Lattice &lattice, const CleanInput &input,
                      int nbest, SearchResult &out) {
  model_ = &model;
  lattice_ = &lattice;
  input_ = &input;
  items_.clear();
  queue_.clear();
  done_head_.clear();
  done_.clear();
  suffixes_.clear();
  emitted_.clear();
  // done_head_ is indexed by node, and lattice.back holds one entry per node, so every node starts
  // with an empty done list.
  for (int v = 0; v < lattice.back.size(); ++v) done_head_.push_back(-1);
  search(nbest, out);
}

std::size_t NbestSearch::bytes() const {
  // These are capacities kept for the next call, not what this call used.
  return items_.bytes() + queue_.capacity() * sizeof(queue_[0]) + done_head_.bytes() +
         done_.bytes() + suffixes_.bytes() + emitted_.bytes();
}

void NbestSearch::search(int nbest, SearchResult &out) {
  const long budget = kSearchBudgetPerLatticeArc * lattice_->in_steps.size() +
                      kSearchBudgetPerAnalysis * nbest;
  // The final nodes: all of the last layer that are final, the best last.
  const std::vector<int> &finals = lattice_->last_states;
  const int best = lattice_->best_final;
  for (int i = 0; i < static_cast<int>(finals.size()); ++i) {
    const int v = lattice_->last_layer + i;
    const float final_weight = model_->final_weight(finals[i]);
    if (final_weight != ArcTable::kInfinity && v != best) enqueue(start_item(v, final_weight));
  }
  // Enqueued last so it has the highest id, and Later gives it first among equal estimates; its
  // place in finals is best - last_layer, e.g. 42 - 40 gives finals[2].
  enqueue(start_item(best, model_->final_weight(finals[best - lattice_->last_layer])));

  long work = 0;
  int next = -1;  // the item to go on with, when the queue would give it next
  while (next >= 0 || !queue_.empty()) {
    if (work > budget) {
      out.budget_reached = true;
      return;
    }
    int id = next;
    next = -1;
    if (id < 0) {
      std::pop_heap(queue_.begin(), queue_.end(), Later());
      id = queue_.back().second;
      queue_.pop_back();
    }
    const Item item = items_[id];
    const int node = node_of(item);
    // A later pop of the same node and suffix costs at least as much, so it is dropped.
    if (!mark_done(node, item.suffix)) continue;
    if (node == 0 && emitted_.insert(static_cast<std::uint64_t>(item.suffix))) {
      std::vector<int> path;
      // Each item's step leads toward its parent, i.e. toward the end, so the arcs come out in
      // input order and need no reversing.
      for (int i = id; items_[i].step >= 0; i = items_[i].parent)
        path.push_back(lattice_->in_steps[items_[i].step].arc);
      work += static_cast<long>(path.size());
      // keep_analysis returning false ends the search outright.
      if (!keep_analysis(align(*model_, path, item.cost, *input_), out)) return;
      if (static_cast<int>(out.paths.size()) == nbest) return;
    }
    const Step &own = lattice_->back[node];
    int own_step = -1;
    for (int k = lattice_->in_first[node]; k < lattice_->in_first[node + 1]; ++k) {
      const Step &step = lattice_->in_steps[k];
      if (step.from == own.from && step.arc == own.arc) {
        own_step = k;
      } else if (const int made = extend(id, k); made >= 0) {
        enqueue(made);
      }
    }
    work += lattice_->in_first[node + 1] - lattice_->in_first[node];
    // The best path's own step is made last: among equal estimates the
    // queue would give it first, so it skips the queue.
    if (const int made = own_step >= 0 ? extend(id, own_step) : -1; made >= 0) {
      // queue_.front() is the heap's lowest estimate; the new item has the highest id, so it would
      // win that tie anyway.
      if (queue_.empty() || estimate(made) <= queue_.front().first) {
        next = made;
      } else {
        enqueue(made);
      }
    }
  }
}

int NbestSearch::start_item(int node, float final_weight) {
  // The node is coded as -1 - node, e.g. node 5 gives step -6, which node_of turns back into 5.
  items_.push_back({0, -1, -1 - node, final_weight});
  return items_.size() - 1;
}

int NbestSearch::intern(int label, int suffix) {
  // The value is used only when the pair is new, so sequence ids run 1, 2, 3… and 0 stays the
  // empty sequence.
  return suffixes_.find_or_add(pair_key(label, suffix), suffixes_.size() + 1);
}

bool NbestSearch::done(int node, int suffix) const {
  int e = done_head_[node];
  // Older entries past kDoneRemembered go unchecked, so such a pair can be extended again.
  for (int i = 0; i < kDoneRemembered && e >= 0; ++i, e = done_[e].next) {
    if (done_[e].suffix == suffix) return true;
  }
  return false;
}

bool NbestSearch::mark_done(int node, int suffix) {
  if (done(node, suffix)) return false;
  done_.push_back({suffix, done_head_[node]});
  done_head_[node] = done_.size() - 1;
  return true;
}

int NbestSearch::extend(int parent, int k) {
  const Step &step = lattice_->in_steps[k];
  const SearchArc &arc = model_->arc(step.arc);
  const Item p = items_[parent];
  // Only labels above kJoker are actions; any other arc keeps its parent's sequence.
  const int suffix = arc.olabel > kJoker ? intern(arc.olabel, p.suffix) : p.suffix;
  if (done(step.from, suffix)) return -1;
  items_.push_back({suffix, parent, k, p.cost + arc.weight});
  return items_.size() - 1;
}

float NbestSearch::estimate(int id) const {
  // lattice cost is the exact best cost from the start, so the estimate is this path's total cost.
  return items_[id].cost + lattice_->cost[node_of(items_[id])];
}

void NbestSearch::enqueue(int id) {
  queue_.emplace_back(estimate(id), id);
  std::push_heap(queue_.begin(), queue_.end(), Later());
}

}  // namespace slu::internal::engine

// The search for the best analyses with distinct action sequences.
//
// It walks the lattice backwards from its final nodes, best first (A*: the
// cost from a node to the end plus the node's cost from the start, which is
// exact, so that the first path met that reaches the start is a best one,
// and the paths come out by increasing cost). A partial path is a node and
// the sequence of actions from there to the end, kept once in a table of
// sequences (so that two paths that reach the start with the same sequence
// have the same sequence number): the first path that reaches the start
// with a sequence is that sequence's best analysis, and the others are
// skipped. Of the partial paths with the same node and sequence only the
// first, cheapest, needs to go on: the others would only give the same
// sequences again at a higher cost; each node remembers its first few such
// sequences to skip those paths early. Among equal costs the search goes on
// with the partial path it made last, the best path's own step first, so
// that the first analysis is the best path, the one analysis that
// lattice_search() gives when asked for one.
#ifndef ENGINE_NBEST_SEARCH_H
#define ENGINE_NBEST_SEARCH_H

#include <cstddef>
#include <utility>
#include <vector>

#include "arc_table.h"
#include "lattice.h"
#include "lattice_search.h"
#include "search_containers.h"

namespace slu::internal::engine {

class NbestSearch {
 public:
  // Adds to out the nbest best analyses of input with distinct action
  // sequences, from lattice (built with its steps kept) on model; sets
  // out.budget_reached when the work budget or kMaxAnswerSize stops the
  // search first.
  void run(const ArcTable &model, const Lattice &lattice, const CleanInput &input, int nbest,
           SearchResult &out);

  // The working memory kept for the next call.
  std::size_t bytes() const;

 private:
  void search(int nbest, SearchResult &out);

  struct Item {
    int suffix;  // the actions from the item's node to the end (see intern)
    int parent;  // the item this one was made from, -1 at a final node
    int step;    // the lattice step from the item's node to the parent's node,
                 // or -1 - the node at a final node
    float cost;  // from the node to the end, final weight included
  };

  // Orders the queue: lowest estimate first, then the item made last.
  struct Later {
    bool operator()(const std::pair<float, int> &a, const std::pair<float, int> &b) const {
      return a.first > b.first || (a.first == b.first && a.second < b.second);
    }
  };

  int node_of(const Item &item) const {
    return item.step >= 0 ? lattice_->in_steps[item.step].from : -1 - item.step;
  }
  int start_item(int node, float final_weight);
  // The sequence made of label followed by the sequence suffix (0: empty).
  int intern(int label, int suffix);
  // Whether a partial path of node and suffix went on already, as far as
  // the node remembers: its last kDoneRemembered sequences.
  bool done(int node, int suffix) const;
  // Records that a partial path of node and suffix goes on (next to the
  // entries of the nodes before and after it on the same path); false when
  // one did already.
  bool mark_done(int node, int suffix);
  // Makes the item that extends item parent back through the lattice step
  // k, unless a partial path of that node and sequence went on already;
  // returns its id, or -1.
  int extend(int parent, int k);
  float estimate(int id) const;
  void enqueue(int id);

  struct Done {
    int suffix;
    int next;  // the node's entry before this one, -1: none
  };
  static constexpr int kDoneRemembered = 8;

  const ArcTable *model_ = nullptr;
  const Lattice *lattice_ = nullptr;
  const CleanInput *input_ = nullptr;
  BlockVector<Item> items_;
  std::vector<std::pair<float, int>> queue_;  // (estimate, item)
  BlockVector<int> done_head_;  // per node: its last entry, -1: none
  BlockVector<Done> done_;
  KeyTable suffixes_;  // (label, suffix) of each sequence but the empty one
  KeyTable emitted_;   // the sequences of the analyses given
};

}  // namespace slu::internal::engine

#endif  // ENGINE_NBEST_SEARCH_H

// The lattice of an input x1..xL holds, for each i from 0 to L, a layer of
// nodes: the model's states that a path reading x1..xi reaches, each with the
// cost of a best such path and the last step of that path. It is built layer
// by layer, without composing transducers: the arcs that read x(i+1) lead
// from layer i to layer i + 1, and the arcs that read nothing stay in a layer
// (shortest distances within a layer by Dijkstra's algorithm: no weight is
// negative). Nodes are numbered layer by layer; node 0 is the start.
#ifndef ENGINE_LATTICE_H
#define ENGINE_LATTICE_H

#include <cstddef>
#include <utility>
#include <vector>

#include "arc_table.h"
#include "search_containers.h"

namespace slu::internal::engine {

// The last step of a best path to a node, and any arc of the lattice.
struct Step {
  int from;  // node; -1 before the start
  int arc;   // the model's arc
};

struct Lattice {
  BlockVector<Step> back;  // per node: the last step of a best path to it
  int last_layer = 0;      // the first node of the last layer
  std::vector<int> last_states;  // the model states of the last layer's nodes
  int best_final = -1;     // a node of the last layer that ends a best path
  float best_cost = 0;
  // Kept for the search for several analyses only:
  BlockVector<float> cost;     // per node: the cost of a best path to it
  BlockVector<int> in_first;   // the steps into node v: [in_first[v], in_first[v + 1])
  BlockVector<Step> in_steps;  // every arc of the lattice, by the node it enters

  void clear() {
    back.clear();
    last_layer = 0;
    last_states.clear();
    best_final = -1;
    best_cost = 0;
    cost.clear();
    in_first.clear();
    in_steps.clear();
  }
  std::size_t bytes() const {
    return back.bytes() + cost.bytes() + in_first.bytes() + in_steps.bytes();
  }
};

// Builds lattices, one per call, in working memory kept from one call to the
// next.
class LatticeBuilder {
 public:
  // Builds into lattice (empty) the layers of labels on model, with what the
  // search for several analyses needs when keep_steps; false when no path of
  // the model reads them.
  bool build(const ArcTable &model, bool keep_steps, const std::vector<int> &labels,
             Lattice &lattice);

  // The working memory kept for the next call.
  std::size_t bytes() const;

 private:
  void begin_layer();
  // The place in the layer of the node of state, -1 when it has none. A
  // small layer is scanned; a large one gets a hash table.
  int find(int state);
  int add_node(int state, float cost, Step back);
  // Follows arc from node from at the given cost into the current layer;
  // the node's place in the layer when that is the best way found to it,
  // else -1.
  int relax(int from, int arc, float cost);
  // Follows the arcs that read no input within the layer, nearest nodes
  // first; then keeps what the search for several analyses needs.
  void end_layer();
  void close_layer();
  void push(float cost, int i);

  const ArcTable *model_ = nullptr;
  bool keep_steps_ = false;
  Lattice *lattice_ = nullptr;
  // The layer being built: its first node, its nodes' states and costs,
  // and its steps (with the place in the layer of the node each enters).
  int begin_ = 0;
  std::vector<int> states_, previous_states_;
  std::vector<float> costs_, previous_costs_;
  std::vector<std::pair<int, Step>> pending_;
  std::vector<int> count_;
  static constexpr int kScanMax = 16;
  KeyTable index_;  // place in the layer by model state, for a large layer
  std::vector<std::pair<float, int>> queue_;
};

// The model arcs of a best path through a built lattice, in order.
std::vector<int> best_path(const Lattice &lattice);

}  // namespace slu::internal::engine

#endif  // ENGINE_LATTICE_H

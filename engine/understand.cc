#include "understand.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

namespace quiro {

namespace {

// A growing array in blocks of a fixed size: it grows without copying, and
// its blocks are small enough for the allocator to hand the same memory from
// one call to the next (large blocks would be new pages, each call).
template <class T>
class BlockVector {
 public:
  int size() const { return size_; }
  T &operator[](int i) { return blocks_[i >> kShift][i & kMask]; }
  const T &operator[](int i) const { return blocks_[i >> kShift][i & kMask]; }
  void push_back(const T &value) {
    if ((size_ >> kShift) == static_cast<int>(blocks_.size())) blocks_.emplace_back(new T[kMask + 1]);
    (*this)[size_++] = value;
  }
  // Empties the array, keeping its blocks for what comes next.
  void clear() { size_ = 0; }
  std::size_t bytes() const { return blocks_.size() * sizeof(T) * (kMask + 1); }

 private:
  static constexpr int kShift = 11;
  static constexpr int kMask = (1 << kShift) - 1;
  std::vector<std::unique_ptr<T[]>> blocks_;
  int size_ = 0;
};

// A hash table from keys (never ~0) to ints, by open addressing, that can
// be emptied in the time of its size: the nodes of a large layer by model
// state, the action sequences met and those given.
class KeyTable {
 public:
  static constexpr std::uint64_t kNoKey = ~std::uint64_t{0};

  KeyTable() : slots_(64, {kNoKey, 0}) {}

  // The value of key, after adding (key, value) if key had none.
  int find_or_add(std::uint64_t key, int value) {
    std::size_t k = slot(key);
    while (slots_[k].first != kNoKey) {
      if (slots_[k].first == key) return slots_[k].second;
      k = (k + 1) & (slots_.size() - 1);
    }
    slots_[k] = {key, value};
    used_.push_back(k);
    if (2 * used_.size() > slots_.size()) grow();
    return value;
  }

  // Adds key; false when it was there already.
  bool insert(std::uint64_t key) {
    const int before = size();
    find_or_add(key, 0);
    return size() > before;
  }

  // The value of key, -1 when it has none.
  int find(std::uint64_t key) const {
    for (std::size_t k = slot(key); slots_[k].first != kNoKey; k = (k + 1) & (slots_.size() - 1)) {
      if (slots_[k].first == key) return slots_[k].second;
    }
    return -1;
  }

  int size() const { return static_cast<int>(used_.size()); }
  std::size_t bytes() const { return slots_.size() * sizeof(slots_[0]); }

  void clear() {
    for (std::size_t k : used_) slots_[k].first = kNoKey;
    used_.clear();
  }

 private:
  std::size_t slot(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> shift_);
  }

  void grow() {
    std::vector<std::pair<std::uint64_t, int>> old(slots_.size() * 2, {kNoKey, 0});
    old.swap(slots_);
    --shift_;
    std::vector<std::size_t> used;
    used.swap(used_);
    for (std::size_t k : used) find_or_add(old[k].first, old[k].second);
  }

  std::vector<std::pair<std::uint64_t, int>> slots_;
  std::vector<std::size_t> used_;
  int shift_ = 64 - 6;  // 64 slots
};

// Two ints as one key.
std::uint64_t pair_key(int a, int b) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) |
         static_cast<std::uint32_t>(b);
}

// ---- The lattice -----------------------------------------------------------
//
// The lattice of an input x1..xL holds, for each i from 0 to L, a layer of
// nodes: the model's states that a path reading x1..xi reaches, each with the
// cost of a best such path and the last step of that path. It is built layer
// by layer, without composing transducers: the arcs that read x(i+1) lead
// from layer i to layer i + 1, and the arcs that read nothing stay in a layer
// (shortest distances within a layer by Dijkstra's algorithm: no weight is
// negative). Nodes are numbered layer by layer; node 0 is the start.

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
             Lattice &lattice) {
    model_ = &model;
    keep_steps_ = keep_steps;
    lattice_ = &lattice;
    if (model_->start() < 0) return false;
    if (keep_steps_) lattice_->in_first.push_back(0);
    begin_layer();
    add_node(model_->start(), 0, {-1, -1});
    end_layer();
    for (int label : labels) {
      states_.swap(previous_states_);
      costs_.swap(previous_costs_);
      const int previous_begin = begin_;
      begin_layer();
      for (int i = 0; i < static_cast<int>(previous_states_.size()); ++i) {
        const auto [first, last] = model_->arcs_reading(previous_states_[i], label);
        for (int k = first; k < last; ++k)
          relax(previous_begin + i, k, previous_costs_[i] + model_->arc(k).weight);
      }
      if (states_.empty()) return false;
      end_layer();
    }
    lattice_->last_layer = begin_;
    lattice_->last_states = states_;
    for (int i = 0; i < static_cast<int>(states_.size()); ++i) {
      const float final_weight = model_->final_weight(states_[i]);
      if (final_weight == ArcTable::kInfinity) continue;
      const float cost = costs_[i] + final_weight;
      if (lattice_->best_final < 0 || cost < lattice_->best_cost) {
        lattice_->best_final = begin_ + i;
        lattice_->best_cost = cost;
      }
    }
    return lattice_->best_final >= 0;
  }

  // The working memory kept for the next call.
  std::size_t bytes() const {
    return (states_.capacity() + previous_states_.capacity() + count_.capacity()) * sizeof(int) +
           (costs_.capacity() + previous_costs_.capacity()) * sizeof(float) +
           pending_.capacity() * sizeof(pending_[0]) + index_.bytes() +
           queue_.capacity() * sizeof(queue_[0]);
  }

 private:
  void begin_layer() {
    begin_ = lattice_->back.size();
    states_.clear();
    costs_.clear();
    index_.clear();
    pending_.clear();
  }

  // The place in the layer of the node of state, -1 when it has none. A
  // small layer is scanned; a large one gets a hash table.
  int find(int state) {
    const int size = static_cast<int>(states_.size());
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

  int add_node(int state, float cost, Step back) {
    const int i = static_cast<int>(states_.size());
    if (index_.size() > 0) index_.find_or_add(static_cast<std::uint32_t>(state), i);
    states_.push_back(state);
    costs_.push_back(cost);
    lattice_->back.push_back(back);
    return i;
  }

  // Follows arc from node from at the given cost into the current layer;
  // the node's place in the layer when that is the best way found to it,
  // else -1.
  int relax(int from, int arc, float cost) {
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

  // Follows the arcs that read no input within the layer, nearest nodes
  // first; then keeps what the search for several analyses needs.
  void end_layer() {
    if (model_->has_epsilon_arcs()) close_layer();
    if (!keep_steps_) return;
    const int size = static_cast<int>(states_.size());
    for (int i = 0; i < size; ++i) lattice_->cost.push_back(costs_[i]);
    // The layer's steps by the node they enter, in the order they were made.
    count_.assign(size + 1, 0);
    for (const auto &p : pending_) ++count_[p.first + 1];
    for (int i = 0; i < size; ++i) count_[i + 1] += count_[i];
    const int base = lattice_->in_steps.size();
    for (int i = 0; i < size; ++i) lattice_->in_first.push_back(base + count_[i + 1]);
    for (std::size_t k = 0; k < pending_.size(); ++k) lattice_->in_steps.push_back({});
    for (const auto &p : pending_) lattice_->in_steps[base + count_[p.first]++] = p.second;
  }

  void close_layer() {
    queue_.clear();
    for (int i = 0; i < static_cast<int>(states_.size()); ++i) {
      if (model_->reads_epsilon(states_[i])) push(costs_[i], i);
    }
    while (!queue_.empty()) {
      std::pop_heap(queue_.begin(), queue_.end(), std::greater<>());
      const auto [cost, i] = queue_.back();
      queue_.pop_back();
      if (cost > costs_[i]) continue;  // reached more cheaply since
      const auto [first, last] = model_->arcs_reading(states_[i], kEpsilon);
      for (int k = first; k < last; ++k) {
        const int to = relax(begin_ + i, k, cost + model_->arc(k).weight);
        if (to >= 0 && model_->reads_epsilon(states_[to])) push(costs_[to], to);
      }
    }
  }

  void push(float cost, int i) {
    queue_.emplace_back(cost, i);
    std::push_heap(queue_.begin(), queue_.end(), std::greater<>());
  }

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

// ---- Analyses ----------------------------------------------------------------

// Gives each action of the path (model arcs, in order) the words it stands
// for. A word arc with an action starts that action's words; the word arcs
// with no output after it continue them; a word arc with the mark kJoker
// (absorbed without meaning) ends them. Actions on epsilon arcs stand for no
// word.
Analysis align(const ArcTable &model, const std::vector<int> &path, float cost,
               const CleanInput &in) {
  Analysis analysis{cost, {}};
  std::size_t symbol = 0;
  int current = -1;
  for (int k : path) {
    const SearchArc &arc = model.arc(k);
    std::pair<int, int> span{0, 0};
    if (arc.ilabel != kEpsilon && symbol < in.spans.size()) span = in.spans[symbol++];
    if (arc.olabel > kJoker) {
      analysis.actions.push_back({arc.olabel, span.first, span.first});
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

std::vector<int> best_path(const Lattice &lattice) {
  std::vector<int> path;
  for (int v = lattice.best_final; lattice.back[v].from >= 0; v = lattice.back[v].from)
    path.push_back(lattice.back[v].arc);
  std::reverse(path.begin(), path.end());
  return path;
}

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
// that the first analysis is the best path that understand() gives alone.
class DistinctSearch {
 public:
  void run(const ArcTable &model, const Lattice &lattice, const CleanInput &input, int nbest,
           Understanding &out) {
    model_ = &model;
    lattice_ = &lattice;
    input_ = &input;
    items_.clear();
    queue_.clear();
    done_head_.clear();
    done_.clear();
    suffixes_.clear();
    emitted_.clear();
    for (int v = 0; v < lattice.back.size(); ++v) done_head_.push_back(-1);
    search(nbest, out);
  }

  std::size_t bytes() const {
    return items_.bytes() + queue_.capacity() * sizeof(queue_[0]) + done_head_.bytes() +
           done_.bytes() + suffixes_.bytes() + emitted_.bytes();
  }

 private:
  void search(int nbest, Understanding &out) {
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
      if (!mark_done(node, item.suffix)) continue;
      if (node == 0 && emitted_.insert(static_cast<std::uint64_t>(item.suffix))) {
        std::vector<int> path;
        for (int i = id; items_[i].step >= 0; i = items_[i].parent)
          path.push_back(lattice_->in_steps[items_[i].step].arc);
        work += static_cast<long>(path.size());
        out.analyses.push_back(align(*model_, path, item.cost, *input_));
        if (static_cast<int>(out.analyses.size()) == nbest) return;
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
        if (queue_.empty() || estimate(made) <= queue_.front().first) {
          next = made;
        } else {
          enqueue(made);
        }
      }
    }
  }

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

  int start_item(int node, float final_weight) {
    items_.push_back({0, -1, -1 - node, final_weight});
    return items_.size() - 1;
  }

  // The sequence made of label followed by the sequence suffix (0: empty).
  int intern(int label, int suffix) {
    return suffixes_.find_or_add(pair_key(label, suffix), suffixes_.size() + 1);
  }

  // Whether a partial path of node and suffix went on already, as far as
  // the node remembers: its last kDoneRemembered sequences.
  bool done(int node, int suffix) const {
    int e = done_head_[node];
    for (int i = 0; i < kDoneRemembered && e >= 0; ++i, e = done_[e].next) {
      if (done_[e].suffix == suffix) return true;
    }
    return false;
  }

  // Records that a partial path of node and suffix goes on (next to the
  // entries of the nodes before and after it on the same path); false when
  // one did already.
  bool mark_done(int node, int suffix) {
    if (done(node, suffix)) return false;
    done_.push_back({suffix, done_head_[node]});
    done_head_[node] = done_.size() - 1;
    return true;
  }

  // Makes the item that extends item parent back through the lattice step
  // k, unless a partial path of that node and sequence went on already;
  // returns its id, or -1.
  int extend(int parent, int k) {
    const Step &step = lattice_->in_steps[k];
    const SearchArc &arc = model_->arc(step.arc);
    const Item p = items_[parent];
    const int suffix = arc.olabel > kJoker ? intern(arc.olabel, p.suffix) : p.suffix;
    if (done(step.from, suffix)) return -1;
    items_.push_back({suffix, parent, k, p.cost + arc.weight});
    return items_.size() - 1;
  }

  float estimate(int id) const {
    return items_[id].cost + lattice_->cost[node_of(items_[id])];
  }

  void enqueue(int id) {
    queue_.emplace_back(estimate(id), id);
    std::push_heap(queue_.begin(), queue_.end(), Later());
  }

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

// The memory of one call, kept by each thread for its next call: reused
// rather than asked of the system again, up to kScratchKeptBytes.
struct Scratch {
  ArcTable::AcceptBuffers filter;
  LatticeBuilder builder;
  Lattice lattice;
  DistinctSearch search;

  std::size_t bytes() const {
    return filter.bytes() + builder.bytes() + lattice.bytes() + search.bytes();
  }
};
constexpr std::size_t kScratchKeptBytes = std::size_t{64} << 20;

Scratch &thread_scratch() {
  thread_local Scratch scratch;
  return scratch;
}

}  // namespace

bool SearchModel::prepare(const fst::StdVectorFst &model, const fst::StdVectorFst &clean,
                          SearchModel *out, UnusableModel *why) {
  ArcTable model_table(model);
  ArcTable clean_table(clean);
  if (const char *reason = model_table.unusable_reason()) {
    *why = {false, reason};
    return false;
  }
  if (const char *reason = clean_table.unusable_reason()) {
    *why = {true, reason};
    return false;
  }
  if (clean_table.is_identity_filter()) {
    out->search_ = std::move(model_table);
    out->filter_ = std::move(clean_table);
    out->filtered_ = true;
    return true;
  }
  // Any other cleaning transducer: composed into the model once. (Neither
  // has a negative weight or a free epsilon cycle, so neither has their
  // composition.)
  // The symbol tables they may carry play no part (the labels are what
  // counts): without them, the composition never refuses two tables that
  // hold the same words in another order.
  fst::StdVectorFst sorted_model(model), bare_clean(clean);
  for (fst::StdVectorFst *f : {&sorted_model, &bare_clean}) {
    f->SetInputSymbols(nullptr);
    f->SetOutputSymbols(nullptr);
  }
  fst::ArcSort(&sorted_model, fst::ILabelCompare<fst::StdArc>());
  fst::StdVectorFst composed;
  fst::Compose(bare_clean, sorted_model, &composed);
  out->search_ = ArcTable(composed);
  out->filter_ = ArcTable();
  out->filtered_ = false;
  return true;
}

Understanding understand(const SearchModel &model, const CleanInput &input, int nbest) {
  Understanding out;
  out.asked = std::clamp(nbest, 1, kMaxAnalyses);
  if (input.labels.empty()) return out;
  Scratch &scratch = thread_scratch();
  if (!model.passes_cleaning(input.labels, scratch.filter)) return out;
  scratch.lattice.clear();
  if (scratch.builder.build(model.search_table(), out.asked > 1, input.labels, scratch.lattice)) {
    if (out.asked == 1) {
      out.analyses.push_back(align(model.search_table(), best_path(scratch.lattice),
                                   scratch.lattice.best_cost, input));
    } else {
      scratch.search.run(model.search_table(), scratch.lattice, input, out.asked, out);
    }
  }
  if (scratch.bytes() > kScratchKeptBytes) scratch = Scratch();
  return out;
}

std::string action_words(const ActionLine &action, const CleanInput &input) {
  std::string text;
  for (int i = action.first_word; i < action.end_word; ++i) {
    if (i > action.first_word) text += ' ';
    text += input.words[i];
  }
  return text;
}

}  // namespace quiro

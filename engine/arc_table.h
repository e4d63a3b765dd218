// A transducer laid out for searching: every state's arcs in one array,
// sorted by input label, and nothing that changes once it is built, so that
// any number of threads may read one table at the same time.
#ifndef ENGINE_ARC_TABLE_H
#define ENGINE_ARC_TABLE_H

#include <limits>
#include <utility>
#include <vector>

#include "openfst.h"

namespace slu::internal::engine {

struct SearchArc {
  int ilabel;
  int olabel;
  float weight;
  int nextstate;
};

class ArcTable {
 public:
  ArcTable() = default;
  // A copy of f without its arcs of infinite weight (no path goes through
  // them); the arcs of a state keep their order among equal input labels.
  explicit ArcTable(const fst::StdVectorFst &f);

  int start() const { return start_; }
  int num_states() const { return static_cast<int>(final_.size()); }
  // The final weight of s, infinite when s is not final.
  float final_weight(int s) const { return final_[s]; }
  const SearchArc &arc(int index) const { return arcs_[index]; }
  // The indices [first, last) of the arcs of s that read label.
  std::pair<int, int> arcs_reading(int s, int label) const;
  // Whether s has an arc that reads no input (input label 0).
  bool reads_epsilon(int s) const {
    return first_[s] < first_[s + 1] && arcs_[first_[s]].ilabel == 0;
  }
  bool has_epsilon_arcs() const { return has_epsilon_arcs_; }
  // Whether every arc has the same label on both sides, never epsilon, and
  // no cost, and every final weight is 0: a filter that lets some label
  // strings through unchanged and drops the others.
  bool is_identity_filter() const;
  // The working memory of accepts(), that a caller may keep from one call to
  // the next.
  struct AcceptBuffers {
    std::vector<int> current, next;
    std::size_t bytes() const { return (current.capacity() + next.capacity()) * sizeof(int); }
  };
  // Whether the label string goes through from the start to a final state.
  bool accepts(const std::vector<int> &labels, AcceptBuffers &buffers) const;

  // Why a shortest-path search can't be trusted on this transducer: a
  // negative weight, or a cycle of total weight 0 that reads no input
  // (the search for several analyses would go round it without end). Null
  // when the transducer is usable.
  const char *unusable_reason() const;

  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

 private:
  void index_states();

  int start_ = -1;
  std::vector<int> first_{0};  // arcs of s: [first_[s], first_[s + 1])
  std::vector<SearchArc> arcs_;
  std::vector<float> final_;
  bool has_epsilon_arcs_ = false;
  // For states with many arcs, their arcs by input label without a binary
  // search: dense_[index_of_[s] + l] is the first arc of s reading l or
  // more, for l up to the state's largest label plus one; -1 for the other
  // states.
  std::vector<int> index_of_;
  std::vector<int> dense_;
};

}  // namespace slu::internal::engine

#endif  // ENGINE_ARC_TABLE_H

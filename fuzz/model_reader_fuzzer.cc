// Arbitrary model files for the engine's model reader: read_model, then the
// search's arc table built from what it read, checked against the model arc
// by arc, and the checks that refuse a model or take it for a filter.
//
// Seeds: the binary models that scripts/fuzz.sh builds from the engine's
// fixture grammar and an example, mutated.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>

#include "arc_table.h"
#include "failure.h"
#include "fuzz_support.h"
#include "model_file.h"

namespace {

// Stops the run: the arc table lost or invented an arc of the model.
[[noreturn]] void mismatch(const char *what, int state, int label) {
  std::fprintf(stderr, "model_reader_fuzzer: %s at state %d, label %d\n", what, state, label);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string path = input_file(data, size, "model.fst");
  std::unique_ptr<fst::StdVectorFst> model;
  slu::internal::Failure failure;
  if (!slu::internal::engine::read_model(path.c_str(), &model, &failure)) return 0;

  const slu::internal::engine::ArcTable table(*model);
  if (table.num_states() != model->NumStates()) mismatch("state count", -1, -1);
  if (table.start() != model->Start()) mismatch("start state", -1, -1);
  for (int s = 0; s < table.num_states(); ++s) {
    // Every label the state reads, and one it does not.
    std::multiset<int> labels;  // of the arcs that a path can take
    std::set<int> asked = {0};
    for (fst::ArcIterator<fst::StdVectorFst> it(*model, s); !it.Done(); it.Next()) {
      const fst::StdArc &arc = it.Value();
      if (arc.weight != fst::StdArc::Weight::Zero()) labels.insert(arc.ilabel);
      asked.insert(arc.ilabel);
      if (arc.ilabel < std::numeric_limits<int>::max()) asked.insert(arc.ilabel + 1);
    }
    for (const int label : asked) {
      const auto [first, last] = table.arcs_reading(s, label);
      if (last - first != static_cast<int>(labels.count(label))) mismatch("arc count", s, label);
      for (int k = first; k < last; ++k) {
        const slu::internal::engine::SearchArc &arc = table.arc(k);
        if (arc.ilabel != label) mismatch("input label", s, label);
        if (arc.nextstate < 0 || arc.nextstate >= table.num_states())
          mismatch("next state", s, label);
      }
    }
    if (table.reads_epsilon(s) != (labels.count(0) > 0)) mismatch("epsilon arcs", s, 0);
  }
  table.unusable_reason();
  table.is_identity_filter();
  return 0;
}

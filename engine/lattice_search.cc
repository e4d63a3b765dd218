#include "lattice_search.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "action_alignment.h"
#include "lattice.h"
#include "nbest_search.h"

namespace slu::internal::engine {

namespace {

// The memory of one call, kept by each thread for its next call: reused
// rather than asked of the system again, up to kScratchKeptBytes.
struct Scratch {
  ArcTable::AcceptBuffers filter;
  LatticeBuilder builder;
  Lattice lattice;
  NbestSearch search;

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

SearchResult lattice_search(const SearchModel &model, const CleanInput &input, int nbest) {
  SearchResult out;
  out.asked = std::clamp(nbest, 1, kMaxAnalyses);
  if (input.labels.empty()) return out;
  Scratch &scratch = thread_scratch();
  if (!model.passes_cleaning(input.labels, scratch.filter)) return out;
  scratch.lattice.clear();
  if (scratch.builder.build(model.search_table(), out.asked > 1, input.labels, scratch.lattice)) {
    if (out.asked == 1) {
      keep_analysis(align(model.search_table(), best_path(scratch.lattice),
                          scratch.lattice.best_cost, input),
                    out);
    } else {
      scratch.search.run(model.search_table(), scratch.lattice, input, out.asked, out);
    }
  }
  if (scratch.bytes() > kScratchKeptBytes) scratch = Scratch();
  return out;
}

long analysis_size(const SearchPath &path) {
  long size = 0;
  for (const ActionLine &action : path.actions) size += 1 + action.end_word - action.first_word;
  return size;
}

bool keep_analysis(SearchPath path, SearchResult &out) {
  const long size = analysis_size(path);
  if (size > kMaxAnswerSize - out.size) {
    out.budget_reached = true;
    return false;
  }
  out.size += size;
  out.paths.push_back(std::move(path));
  return true;
}

std::string action_words(const ActionLine &action, const CleanInput &input) {
  std::string text;
  for (int i = action.first_word; i < action.end_word; ++i) {
    if (i > action.first_word) text += ' ';
    text += input.words[i];
  }
  return text;
}

}  // namespace slu::internal::engine

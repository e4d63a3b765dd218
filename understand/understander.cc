// The embedding library: the engine's search (engine/lattice_search.h) on
// models read with the engine's own readers, and the word and action tables
// read without the lexicon registry.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <system_error>
#include <utility>

#include "grammar_files.h"
#include "lattice_search.h"
#include "model_file.h"
#include "model_tables.h"
#include "normalize.h"
#include "number_words.h"
#include "slu/understand.h"
#include "slu_constants.h"
#include "tables.h"
#include "text_scan.h"

namespace slu {

// The public API is defined over the internals.
using namespace internal;

// The public header can't include the project's common headers: its own
// copies of the limits must stay the programs' limits.
static_assert(kMaxWords == kMaxUtteranceWords, "the word limit is quiro_slu's");
static_assert(kMaxAnalyses == engine::kMaxAnalyses, "the most analyses are the engine's");
static_assert(kMaxAnswerSize == engine::kMaxAnswerSize, "the answer size is the engine's");

ModelFiles ModelFiles::from_prefix(const std::string &prefix) {
  return {prefix + kWordTableSuffix, prefix + kActionTableSuffix, prefix + kModelSuffix,
          prefix + kCleanModelSuffix};
}

namespace {

const char kNoAnalysisWithinBudget[] = "no analysis within the search budget";

}  // namespace

struct Understander::Impl {
  WordTable words;
  ActionTexts actions;
  engine::SearchModel search;
  bool normalize = false;
  std::vector<std::string> warnings;

  // Appends the words of text as an utterance's words are read: up to a
  // NUL byte, as quiro_slu reads a line.
  void append_words(std::string_view text, std::vector<std::string> *out) const {
    text = text.substr(0, text.find('\0'));
    if (normalize) {
      append_normalized_words(text, out);
    } else {
      for_each_word(text, kBlankSeparators, [out](std::string_view w) { out->emplace_back(w); });
    }
  }

  // Understands the utterance into *out (whose memory serves again).
  void understand(std::vector<std::string> utterance, const Request &request,
                  Understanding *out) const;

  // The actions of path into *analysis: each action line with what its text
  // says, the slot lines of a keyword folded into the keyword's action.
  void fill_analysis(const engine::SearchPath &path, const std::vector<std::string> &said,
                     Analysis *analysis) const;
};

namespace {

ActionKind public_kind(ActionRecord::Kind kind) {
  switch (kind) {
    case ActionRecord::Kind::kSectionStart: return ActionKind::kSectionStart;
    case ActionRecord::Kind::kSectionEnd: return ActionKind::kSectionEnd;
    case ActionRecord::Kind::kKeyword: return ActionKind::kKeyword;
    case ActionRecord::Kind::kEndOfSequence: return ActionKind::kEndOfSequence;
    case ActionRecord::Kind::kEndOfSection: return ActionKind::kEndOfSection;
    case ActionRecord::Kind::kClose: return ActionKind::kClose;
    case ActionRecord::Kind::kSequence:
    case ActionRecord::Kind::kSlot:
    case ActionRecord::Kind::kEndSlot: break;
  }
  return ActionKind::kSequence;
}

// Actions that a thread's calls filled and no longer need, kept with their
// memory for its next calls: an analysis's number of actions changes from
// one utterance to the next.
constexpr std::size_t kSpareActions = 64;
thread_local std::vector<Action> spare_actions;

bool is_slot_line(const TableAction *known) {
  return known && (known->record.kind == ActionRecord::Kind::kSlot ||
                   known->record.kind == ActionRecord::Kind::kEndSlot);
}

}  // namespace

void Understander::Impl::fill_analysis(const engine::SearchPath &path,
                                       const std::vector<std::string> &said,
                                       Analysis *analysis) const {
  analysis->cost = path.cost;
  std::vector<Action> &out = analysis->actions;
  std::size_t count = 0;
  for (const engine::ActionLine &line : path.actions) {
    const auto found = actions.find(line.label);
    const TableAction *known = found != actions.end() ? &found->second : nullptr;
    const auto first = said.begin() + line.first_word, last = said.begin() + line.end_word;
    if (is_slot_line(known)) {
      // A slot's words are its keyword's too; the slot goes to the keyword
      // whose action came last, when it is that slot's keyword.
      if (count == 0) continue;
      Action &keyword = out[count - 1];
      keyword.words.insert(keyword.words.end(), first, last);
      const ActionRecord &slot_line = known->record;
      if (slot_line.kind != ActionRecord::Kind::kSlot || keyword.kind != ActionKind::kKeyword ||
          keyword.keyword != slot_line.keyword)
        continue;
      Slot &slot = keyword.slots.emplace_back();
      slot.name = slot_line.name;
      slot.words.assign(first, last);
      // "$number" is the only slot of that name (no list may take it). Its
      // action carries the value when the compiler enumerated the range,
      // and nothing when the range was too large: then the words say it.
      slot.is_number = slot_line.name == kNumberSlot;
      if (!slot.is_number) {
        slot.value = slot_line.content;
      } else if (slot_line.content.empty()) {
        slot.number = read_number(slot.words);
      } else {
        long long value = 0;
        const char *begin = slot_line.content.data(), *end = begin + slot_line.content.size();
        const auto [stop, error] = std::from_chars(begin, end, value);
        if (error == std::errc() && stop == end) slot.number = value;
      }
      continue;
    }
    if (count == out.size()) {
      if (spare_actions.empty()) {
        out.emplace_back();
      } else {
        out.push_back(std::move(spare_actions.back()));
        spare_actions.pop_back();
      }
    }
    Action &action = out[count++];
    action.code = line.label;
    action.words.assign(first, last);
    action.slots.clear();
    if (known) {
      const ActionRecord &record = known->record;
      action.text = known->text;
      action.kind = public_kind(record.kind);
      action.section = record.section;
      action.sequence = record.sequence;
      action.keyword = record.keyword;
      action.name = record.name;
      action.content = record.content;
    } else {
      action.text = std::to_string(line.label);
      action.kind = ActionKind::kUnknown;
      action.section = action.sequence = action.keyword = -1;
      action.name.clear();
      action.content.clear();
    }
  }
  while (out.size() > count) {
    if (spare_actions.size() < kSpareActions) spare_actions.push_back(std::move(out.back()));
    out.pop_back();
  }
}

void Understander::Impl::understand(std::vector<std::string> utterance, const Request &request,
                                    Understanding *out) const {
  out->asked = std::clamp(request.nbest, 1, engine::kMaxAnalyses);
  out->budget_reached = false;
  out->error.clear();
  if (utterance.size() > static_cast<std::size_t>(kMaxWords)) {
    out->analyses.clear();
    out->words.clear();
    out->error = "more than " + std::to_string(kMaxWords) + " words";
    return;
  }
  std::vector<std::string> all;
  if (!request.context.empty()) {
    append_words(request.context, &all);
    all.insert(all.end(), std::make_move_iterator(utterance.begin()),
               std::make_move_iterator(utterance.end()));
  } else {
    all = std::move(utterance);
  }
  engine::CleanInput input = engine::clean_input(std::move(all), [this](const std::string &w) {
    const auto it = words.find(w);
    return it == words.end() ? -1 : it->second;
  });
  const engine::SearchResult found = engine::lattice_search(search, input, out->asked);
  out->asked = found.asked;
  out->budget_reached = found.budget_reached;
  if (found.budget_reached && found.paths.empty()) out->error = kNoAnalysisWithinBudget;
  out->analyses.resize(found.paths.size());
  for (std::size_t i = 0; i < found.paths.size(); ++i)
    fill_analysis(found.paths[i], input.words, &out->analyses[i]);
  out->words = std::move(input.words);
}

Understander::Understander(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Understander::~Understander() = default;

std::unique_ptr<Understander> Understander::load(const ModelFiles &files,
                                                 const LoadOptions &options, LoadError *error) {
  auto impl = std::make_unique<Impl>();
  impl->normalize = options.normalize;
  Failure failure;
  std::unique_ptr<fst::StdVectorFst> model, clean;  // copied into impl->search
  if (!read_word_table(files.word, options.normalize, &impl->words, &impl->warnings, &failure) ||
      !read_action_texts(files.action, &impl->actions, &failure) ||
      !engine::read_models(files.model.c_str(), files.clean.c_str(), &model, &clean, &impl->search,
                           &failure) ||
      !engine::check_model_tables(*model, files.model.c_str(), *clean, files.clean.c_str(),
                                  files.word.c_str(), files.action.c_str(), &failure)) {
    if (error) *error = {failure.message, failure.detail};
    return nullptr;
  }
  return std::unique_ptr<Understander>(new Understander(std::move(impl)));
}

Understanding Understander::understand(const std::vector<std::string> &words,
                                       const Request &request) const {
  // Each word up to a NUL byte, as quiro_slu reads a word; an empty word is
  // no word (as no line of quiro_slu's input holds one).
  std::vector<std::string> utterance;
  utterance.reserve(words.size());
  for (const std::string &word : words) {
    const std::string_view w = std::string_view(word).substr(0, word.find('\0'));
    if (impl_->normalize) {
      append_normalized_words(w, &utterance);
    } else if (!w.empty()) {
      utterance.emplace_back(w);
    }
  }
  Understanding out;
  impl_->understand(std::move(utterance), request, &out);
  return out;
}

Understanding Understander::understand_line(std::string_view line, const Request &request) const {
  Understanding out;
  understand_line(line, request, &out);
  return out;
}

void Understander::understand_line(std::string_view line, const Request &request,
                                   Understanding *out) const {
  // The words of the last call make room for this one's.
  std::vector<std::string> words = std::move(out->words);
  words.clear();
  impl_->append_words(line, &words);
  impl_->understand(std::move(words), request, out);
}

namespace {

// Whether the best analysis says what to do: a keyword action of the
// grammar's own (the "#end" keywords and the section and sequence ends
// only close what was said).
bool has_intent(const Understanding &understanding) {
  if (understanding.analyses.empty()) return false;
  for (const Action &action : understanding.analyses.front().actions) {
    if (action.kind == ActionKind::kKeyword && !action.name.empty() && action.name[0] != '#')
      return true;
  }
  return false;
}

}  // namespace

NbestUnderstanding Understander::understand_nbest(const std::vector<Hypothesis> &hypotheses,
                                                  const Request &request,
                                                  const NbestWeights &weights) const {
  NbestUnderstanding out;
  // Duplicates: the same words as understand_line reads them.
  std::map<std::string, std::size_t> seen;
  std::vector<std::string> words;
  for (const Hypothesis &hypothesis : hypotheses) {
    words.clear();
    impl_->append_words(hypothesis.text, &words);
    std::string key;
    for (const std::string &word : words) (key += word) += ' ';
    const auto [it, added] = seen.emplace(key, out.hypotheses.size());
    if (!added) {
      UnderstoodHypothesis &first = out.hypotheses[it->second];
      first.score = std::max(first.score, hypothesis.score);
      continue;
    }
    UnderstoodHypothesis &understood = out.hypotheses.emplace_back();
    understood.text = hypothesis.text;
    understood.score = hypothesis.score;
  }
  if (out.hypotheses.empty()) return out;
  // Posteriors from the scores, the largest first subtracted so that
  // exp() stays finite.
  double top = -std::numeric_limits<double>::infinity();
  for (const UnderstoodHypothesis &h : out.hypotheses) top = std::max(top, weights.scale * h.score);
  double sum = 0;
  for (UnderstoodHypothesis &h : out.hypotheses) {
    h.posterior = std::isfinite(top) ? std::exp(weights.scale * h.score - top) : 1.0;
    sum += h.posterior;
  }
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < out.hypotheses.size(); ++i) {
    UnderstoodHypothesis &h = out.hypotheses[i];
    h.posterior /= sum;
    understand_line(h.text, request, &h.understanding);
    h.complete = has_intent(h.understanding);
    const double cost = h.understanding.analyses.empty() ? 0 : h.understanding.analyses[0].cost;
    h.total = weights.recogniser * -std::log(std::max(h.posterior, 1e-300)) +
              weights.understanding * cost + (h.complete ? 0 : weights.incomplete);
    if (h.total < best) {
      best = h.total;
      out.chosen = static_cast<int>(i);
    }
  }
  if (out.chosen < 0) out.chosen = 0;  // every total NaN: the recogniser's first
  return out;
}

const std::vector<std::string> &Understander::warnings() const { return impl_->warnings; }

}  // namespace slu

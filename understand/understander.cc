// The embedding library: the engine's search (engine/understand.h) on
// models read with the engine's own readers, and the word and action tables
// read without the lexicon registry.
#include <algorithm>
#include <utility>

#include "grammar_files.h"
#include "model_file.h"
#include "model_tables.h"
#include "normalize.h"
#include "slu/understand.h"
#include "slu_constants.h"
#include "tables.h"
#include "text_scan.h"
#include "understand.h"

namespace slu {

// The public header can't include the project's common headers: its own
// copy of the limit must stay the programs' limit.
static_assert(kMaxWords == kMaxUtteranceWords, "the word limit is quiro_slu's");

ModelFiles ModelFiles::from_prefix(const std::string &prefix) {
  return {prefix + kWordTableSuffix, prefix + kActionTableSuffix, prefix + kModelSuffix,
          prefix + kCleanModelSuffix};
}

struct Understander::Impl {
  WordTable words;
  ActionTexts actions;
  quiro::SearchModel search;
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

  Understanding understand(std::vector<std::string> utterance, const Request &request) const;
};

Understanding Understander::Impl::understand(std::vector<std::string> utterance,
                                             const Request &request) const {
  Understanding out;
  out.asked = std::clamp(request.nbest, 1, quiro::kMaxAnalyses);
  if (utterance.size() > static_cast<std::size_t>(kMaxWords)) {
    out.error = "more than " + std::to_string(kMaxWords) + " words";
    return out;
  }
  std::vector<std::string> all;
  if (!request.context.empty()) {
    append_words(request.context, &all);
    all.insert(all.end(), std::make_move_iterator(utterance.begin()),
               std::make_move_iterator(utterance.end()));
  } else {
    all = std::move(utterance);
  }
  quiro::CleanInput input = quiro::clean_input(std::move(all), [this](const std::string &w) {
    const auto it = words.find(w);
    return it == words.end() ? -1 : it->second;
  });
  const quiro::Understanding found = quiro::understand(search, input, out.asked);
  out.asked = found.asked;
  out.budget_reached = found.budget_reached;
  out.analyses.reserve(found.analyses.size());
  for (const quiro::Analysis &analysis : found.analyses) {
    Analysis &a = out.analyses.emplace_back();
    a.cost = analysis.cost;
    a.actions.reserve(analysis.actions.size());
    for (const quiro::ActionLine &line : analysis.actions) {
      Action &action = a.actions.emplace_back();
      action.code = line.label;
      const auto text = actions.find(line.label);
      action.text = text != actions.end() ? text->second : std::to_string(line.label);
      action.words.assign(input.words.begin() + line.first_word, input.words.begin() + line.end_word);
    }
  }
  out.words = std::move(input.words);
  return out;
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
      !quiro::read_models(files.model.c_str(), files.clean.c_str(), &model, &clean,
                          &impl->search, &failure) ||
      !quiro::check_model_tables(*model, files.model.c_str(), *clean, files.clean.c_str(),
                                 files.word.c_str(), files.action.c_str(), &failure)) {
    *error = {failure.message, failure.detail};
    return nullptr;
  }
  return std::unique_ptr<Understander>(new Understander(std::move(impl)));
}

Understanding Understander::understand(const std::vector<std::string> &words,
                                       const Request &request) const {
  // Each word up to a NUL byte, as quiro_slu reads a word.
  std::vector<std::string> utterance;
  utterance.reserve(words.size());
  for (const std::string &word : words) {
    const std::string_view w = std::string_view(word).substr(0, word.find('\0'));
    if (impl_->normalize) {
      append_normalized_words(w, &utterance);
    } else {
      utterance.emplace_back(w);
    }
  }
  return impl_->understand(std::move(utterance), request);
}

Understanding Understander::understand_line(std::string_view line, const Request &request) const {
  std::vector<std::string> words;
  impl_->append_words(line, &words);
  return impl_->understand(std::move(words), request);
}

const std::vector<std::string> &Understander::warnings() const { return impl_->warnings; }

}  // namespace slu

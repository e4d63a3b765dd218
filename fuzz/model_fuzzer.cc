// Whole grammars through the compiler, the model builder and the engine's
// search, in memory as slu_check runs them: a grammar that compiles gets its
// models built, and the words of all its keywords, one keyword after the
// other as written, are understood as one utterance with two analyses. A model the builder makes and the engine
// refuses is a finding (abort), as is an input that takes longer than the
// fuzzer's timeout: the model's size and the search's work must stay linear
// in a keyword's length.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "make_model.h"
#include "slu_compile.h"
#include "slu_constants.h"
#include "lattice_search.h"

namespace engine = slu::internal::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string prefix = (fresh_scratch_folder() / "g").string();
  slu::internal::Failure failure;
  slu::internal::compiler::GrammarSources sources;
  if (!slu::internal::compiler::compile_grammar_text(
          std::string_view(reinterpret_cast<const char *>(data), size), prefix, &failure, &sources))
    return 0;
  slu::internal::CompiledGrammar grammar;
  slu::internal::Models models;
  if (!slu::internal::read_compiled_grammar(prefix, &grammar, &failure) ||
      !slu::internal::build_models(grammar, &models, &failure))
    return 0;
  engine::SearchModel search;
  engine::UnusableModel why;
  if (!engine::SearchModel::prepare(models.model, models.clean, &search, &why)) std::abort();

  std::vector<std::string> words;
  for (const slu::internal::compiler::KeywordSource &keyword : sources.keywords) {
    for (const std::string &word : keyword.words) {
      if (words.size() < static_cast<std::size_t>(slu::internal::kMaxUtteranceWords))
        words.push_back(word);
    }
  }
  const fst::SymbolTable &table = *grammar.words;
  const engine::CleanInput input = engine::clean_input(
      std::move(words), [&table](const std::string &w) { return static_cast<int>(table.Find(w)); });
  engine::lattice_search(search, input, 2);
  return 0;
}

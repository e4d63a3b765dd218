// The SLU engine libquiro_slu.so: init_slu, run_slu and free_slu.
//
// The engine carries no lexicon code of its own: load_lexicon, word2code,
// code2word, ... are the runner's, found in its dynamic symbol table when
// the library is loaded.
#include "slu_engine.h"

#include <memory>
#include <string>
#include <vector>

#include "action_table.h"
#include "erreur.h"
#include "failure.h"
#include "lattice_search.h"
#include "model_file.h"
#include "model_tables.h"
#include "text_scan.h"
#include "zeb_liblex.h"

namespace engine = slu::internal::engine;

namespace {

using fst::StdVectorFst;

// Reads the action table into a new lexicon of the registry.
int load_action_table(const char *filename) {
  std::vector<slu::internal::ActionEntry> entries;
  slu::internal::Failure failure;
  if (!slu::internal::read_action_table(filename, &entries, &failure))
    slu::internal::report_failure(failure);
  const int lexid = new_lexicon();
  for (const slu::internal::ActionEntry &entry : entries)
    add_word_lexicon(lexid, entry.text.c_str(), entry.code);
  lexicon_sort_code(lexid);
  return lexid;
}

// The text of an action in the action table; its number when the table has
// no such code.
std::string action_text(int lexidaction, int label) {
  char *text = nullptr;
  return code2word(lexidaction, label, &text) ? std::string(text) : std::to_string(label);
}

void append_analysis(int number, const engine::SearchPath &analysis,
                     const engine::CleanInput &input, int lexidaction, std::string &out) {
  char header[64];
  std::snprintf(header, sizeof header, "# analysis %d cost %g\n", number,
                static_cast<double>(analysis.cost));
  out += header;
  for (const engine::ActionLine &action : analysis.actions) {
    out += action_text(lexidaction, action.label);
    out += '\t';
    out += engine::action_words(action, input);
    out += '\n';
  }
}

// The handle that init_slu makes: the fields of slu_t, owned as
// slu_engine.h says, and the two models prepared for the search. Whatever
// init_slu has set when it stops is released with the handle.
struct EngineHandle : slu_t {
  EngineHandle() : slu_t{-1, -1, nullptr, nullptr, nullptr, nullptr} {}
  EngineHandle(const EngineHandle &) = delete;
  EngineHandle &operator=(const EngineHandle &) = delete;
  ~EngineHandle() {
    delete fstModel;
    delete fstClean;
    delete actions;
    delete words;
    if (lexidword >= 0) delete_lexicon(lexidword);
    if (lexidaction >= 0) delete_lexicon(lexidaction);
  }

  engine::SearchModel search;
};

}  // namespace

extern "C" slu_t *init_slu(const char *word_file, const char *action_file,
                           const char *model_file, const char *clean_file) {
  auto handle = std::make_unique<EngineHandle>();
  handle->lexidword = load_lexicon(word_file);
  handle->lexidaction = load_action_table(action_file);
  std::unique_ptr<StdVectorFst> model, clean;
  slu::internal::Failure failure;
  const bool read =
      engine::read_models(model_file, clean_file, &model, &clean, &handle->search, &failure);
  handle->fstModel = model.release();
  handle->fstClean = clean.release();
  if (!read || !engine::check_model_tables(*handle->fstModel, model_file, *handle->fstClean,
                                           clean_file, word_file, action_file, &failure))
    slu::internal::report_failure(failure);
  handle->actions = new std::vector<std::string>;
  handle->words = new std::vector<std::string>;
  return handle.release();
}

extern "C" int run_slu(slu_t *slu, char **words, int nb, int prevn, const char *prevword) {
  std::vector<std::string> all =
      prevword ? slu::internal::split_words(prevword, slu::internal::kBlankSeparators)
               : std::vector<std::string>{};
  all.reserve(all.size() + (nb > 0 ? nb : 0));
  for (int i = 0; i < nb; ++i) all.emplace_back(words[i]);

  const int lexidword = slu->lexidword;
  const engine::CleanInput input =
      engine::clean_input(std::move(all), [lexidword](const std::string &w) {
        int code = -1;
        return word2code(lexidword, w.c_str(), &code) ? code : -1;
      });
  const engine::SearchResult result =
      engine::lattice_search(static_cast<EngineHandle *>(slu)->search, input, prevn);
  const std::vector<engine::SearchPath> &analyses = result.paths;

  std::string out;
  if (analyses.empty()) out = "# no analysis\n";
  for (std::size_t i = 0; i < analyses.size(); ++i) {
    append_analysis(static_cast<int>(i) + 1, analyses[i], input, slu->lexidaction, out);
  }
  if (result.budget_reached) {
    char line[96];
    std::snprintf(line, sizeof line, "# %zu of %d analyses: search budget reached\n",
                  analyses.size(), result.asked);
    out += line;
  }
  // An analysis that can't be written (a full disk, a closed pipe) ends the
  // run rather than a status 0 after a lost output.
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() ||
      std::fflush(stdout) != 0)
    ERREUR("can't write in:", "stdout");

  *slu->words = input.words;
  slu->actions->clear();
  if (!analyses.empty()) {
    for (const engine::ActionLine &action : analyses.front().actions)
      slu->actions->push_back(action_text(slu->lexidaction, action.label));
  }
  return static_cast<int>(analyses.size());
}

extern "C" void free_slu(slu_t *slu) { delete static_cast<EngineHandle *>(slu); }

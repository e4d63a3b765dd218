/*
 * Checks the word and action table files given with a model against the symbol tables that the
 * model and the cleaning transducer carry. Each file is read into a map from text to number only
 * when some transducer carries a table for it. Each carried table must then match that map
 * exactly.
 */
#include "model_tables.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "action_table.h"
#include "forward_format.h"

namespace slu::internal::engine {

namespace {

// Text to number, the first record of a text kept.
using Records = std::unordered_map<std::string, std::int64_t>;

// The counts must be equal, and every carried symbol must be found in the file with its own
// number.
bool same_records(const Records &file, const fst::SymbolTable &carried) {
  if (file.size() != carried.NumSymbols()) return false;
  for (const auto &symbol : carried) {
    const auto record = file.find(symbol.Symbol());
    if (record == file.end() || record->second != symbol.Label()) return false;
  }
  return true;
}

}  // namespace

bool check_model_tables(const fst::StdVectorFst &model, const char *model_file,
                        const fst::StdVectorFst &clean, const char *clean_file,
                        const char *word_file, const char *action_file, Failure *failure) {
  const fst::SymbolTable *word_tables[] = {model.InputSymbols(), clean.InputSymbols(),
                                           clean.OutputSymbols()};
  const char *word_owners[] = {model_file, clean_file, clean_file};
  bool carried = false;
  // The word file is read only if at least one of the three carries a table.
  for (const fst::SymbolTable *table : word_tables) carried = carried || table != nullptr;
  if (carried) {
    Records words;
    if (!lexicon::read_forward_lexicon_file(
            word_file, [&words](const char *key, int code) { words.emplace(key, code); }, failure))
      return false;
    for (int i = 0; i < 3; ++i) {
      if (word_tables[i] && !same_records(words, *word_tables[i]))
        return failed(failure, std::string("not the word table of ") + word_owners[i] + ":",
                      word_file);
    }
  }
  // The action file is read only when the model carries output symbols.
  if (const fst::SymbolTable *table = model.OutputSymbols()) {
    std::vector<ActionEntry> entries;
    if (!read_action_table(action_file, &entries, failure)) return false;
    Records actions;
    for (const ActionEntry &entry : entries) actions.emplace(entry.text, entry.code);
    if (!same_records(actions, *table))
      return failed(failure, std::string("not the action table of ") + model_file + ":",
                    action_file);
  }
  return true;
}

}  // namespace slu::internal::engine

/*
 * Reads the two tables into maps. read_word_table feeds each record of the forward lexicon to a
 * callback that keeps the first code of each key, normalising the keys when asked.
 * read_action_texts maps each code to its text and to the parsed record of the first entry with
 * that text.
 */
#include "tables.h"

#include <string_view>
#include <unordered_set>

#include "action_table.h"
#include "forward_format.h"
#include "normalize.h"
#include "record_tree.h"

namespace slu::internal {

bool read_word_table(const std::string &path, bool normalize, WordTable *table,
                     std::vector<std::string> *warnings, Failure *failure) {
  table->clear();
  // With normalize: the key of the file that each normalised key came from.
  std::unordered_map<std::string, std::string> origin;
  // File keys already warned about, so that a key clashing several times gives only one warning.
  std::unordered_set<std::string> reported;
  const auto record = [&](const char *key, int code) {
    if (!normalize) {
      // emplace leaves an existing key alone, so the first record of a key wins.
      table->emplace(key, code);
      return;
    }
    std::string normal = normalized_key(key);
    if (normal.empty()) return;
    // origin holds the first file key of each normal form; a later key with the same normal form
    // is dropped.
    const auto [first, added] = origin.emplace(normal, key);
    if (added) {
      table->emplace(std::move(normal), code);
    } else if (first->second != key && reported.insert(key).second) {
      warnings->push_back("the words \"" + first->second + "\" and \"" + key +
                          "\" of " + path + " both normalise to \"" + normal +
                          "\": the first is kept");
    }
  };
  return lexicon::read_forward_lexicon_file(path.c_str(), record, failure);
}

bool read_action_texts(const std::string &path, ActionTexts *texts, Failure *failure) {
  std::vector<ActionEntry> entries;
  if (!read_action_table(path.c_str(), &entries, failure)) return false;
  texts->clear();
  const std::vector<ActionRecord> records = action_records(entries);
  std::unordered_map<std::string_view, std::size_t> first_of_text;  // entry index
  // emplace keeps the first index of each text, so a text shared by several entries resolves to
  // its earliest one.
  for (std::size_t i = 0; i < entries.size(); ++i) first_of_text.emplace(entries[i].text, i);
  for (auto &[code, text] : lexicon::code_texts(entries)) {
    const ActionRecord &record = records[first_of_text.at(text)];
    texts->emplace(code, TableAction{std::move(text), record});
  }
  return true;
}

}  // namespace slu::internal

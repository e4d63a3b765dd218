#include "tables.h"

#include <cstdlib>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "action_table.h"
#include "forward_format.h"
#include "normalize.h"
#include "zeb_liblex.h"

namespace slu {

bool read_word_table(const std::string &path, bool normalize, WordTable *table,
                     std::vector<std::string> *warnings, Failure *failure) {
  table->clear();
  // With normalize: the key of the file that each normalised key came from.
  std::unordered_map<std::string, std::string> origin;
  std::unordered_set<std::string> reported;
  const auto record = [&](const char *key, int code) {
    if (!normalize) {
      table->emplace(key, code);
      return;
    }
    std::string normal = normalized_key(key);
    if (normal.empty()) return;
    const auto [first, added] = origin.emplace(normal, key);
    if (added) {
      table->emplace(std::move(normal), code);
    } else if (first->second != key && reported.insert(key).second) {
      warnings->push_back("the words \"" + first->second + "\" and \"" + key +
                          "\" of " + path + " both normalise to \"" + normal +
                          "\": the first is kept");
    }
  };
  return zeb::read_forward_lexicon_file(path.c_str(), record, failure);
}

bool read_action_texts(const std::string &path, ActionTexts *texts, Failure *failure) {
  std::vector<ActionEntry> entries;
  if (!read_action_table(path.c_str(), &entries, failure)) return false;
  texts->clear();
  const std::vector<ActionRecord> records = action_records(entries);
  std::unordered_map<std::string_view, std::size_t> first_of_text;  // entry index
  for (std::size_t i = 0; i < entries.size(); ++i) first_of_text.emplace(entries[i].text, i);
  // The engine's lexicon of the table, made with the lexicon's own tree and
  // table functions on a tree of this function's own: the tree's shape, and
  // so the text that the search by code finds among several of one code,
  // are those of the engine's. The library keeps its copy of the tree
  // functions to itself (see CMakeLists.txt), and their only shared state,
  // the count of nodes made, changes under this lock alone.
  static std::mutex tree_lock;
  const std::lock_guard<std::mutex> lock(tree_lock);
  zeb_avl_t tree = nullptr;
  for (const ActionEntry &entry : entries) {
    type_info probe;
    probe.key_string = const_cast<char *>(entry.text.c_str());
    if (zeb_recherche_avl(tree, &probe) != nullptr) continue;  // the first record of a text wins
    // A record that can't be made is left out, as the registry does.
    if (type_info *record = new_type_info(entry.text.c_str(), entry.code))
      tree = zeb_ajoute_element_avl(tree, record, 1, nullptr);
  }
  int size = 0;
  zeb_avl_t *by_code = zeb_avl_tree2table_freq(tree, &size);
  for (const ActionEntry &entry : entries) {
    if (entry.code < 0 || texts->count(entry.code) > 0) continue;
    if (const zeb_avl_t node = zeb_avl_code2word(by_code, size, entry.code, nullptr)) {
      const std::string_view text = node->info->key_string;
      texts->emplace(entry.code, TableAction{std::string(text), records[first_of_text.at(text)]});
    }
  }
  std::free(by_code);
  zeb_libere_avl(tree);
  return true;
}

}  // namespace slu

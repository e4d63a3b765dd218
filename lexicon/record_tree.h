// Trees of records built the way the registry builds its lexicons, for the
// registry itself and for a reader that must not share the registry's state
// (the embedding library, on any thread).
//
// A code that several records share stands in the code-sorted table once
// per record, next to each other in the order of a breadth-first walk of
// the tree, and the binary search by code lands on one of them. Which one
// depends on the shape of the tree, that is on every key and the order of
// insertion: it is neither the first nor the last record of the code in
// general. So code_texts finds it the way code2word does, with the same
// tree and table code.
#ifndef LEXICON_RECORD_TREE_H
#define LEXICON_RECORD_TREE_H

#include <string>
#include <unordered_map>
#include <vector>

#include "action_table.h"
#include "zeb_liblex.h"

namespace slu::internal::lexicon {

// Inserts a record of a copy of key and code into tree, with rebalancing,
// unless key is present (the first record of a key wins), and returns the
// tree's root. A null key, or a record that can't be made, stores nothing.
// With counted, a new node raises ZEB_AVL_NB_NODE, as the registry's do.
zeb_avl_t insert_record(zeb_avl_t tree, const char *key, int code, bool counted);

// For each code of records that is not negative, the key that code2word
// answers for it on a lexicon filled with the records in order
// (add_word_lexicon; a key ends at its first NUL byte) and then sorted
// (lexicon_sort_code). Touches no state of the library (its nodes are not
// counted), so calls on several threads are safe.
std::unordered_map<int, std::string> code_texts(const std::vector<ActionEntry> &records);

}  // namespace slu::internal::lexicon

#endif  // LEXICON_RECORD_TREE_H

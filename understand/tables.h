// The word and action tables of a compiled grammar, read without the
// lexicon registry (whose loaders end the process on a bad file and which
// holds 100 lexicons at most): the same records as quiro_slu's engine finds.
#ifndef UNDERSTAND_TABLES_H
#define UNDERSTAND_TABLES_H

#include <string>
#include <unordered_map>
#include <vector>

#include "action_text.h"
#include "failure.h"

namespace slu::internal {

// Word to code, as word2code answers on the lexicon that load_lexicon reads
// from the same file: the first record of a key wins.
using WordTable = std::unordered_map<std::string, int>;

// Reads the word table at path (the forward lexicon format). With normalize,
// each key is normalised as the input words are (normalize.h); a key that
// normalises to nothing is left out, and a key that normalises like an
// earlier different key is left out with one line in *warnings. Returns
// false with "can't open:" or "bad format in:" and the path.
bool read_word_table(const std::string &path, bool normalize, WordTable *table,
                     std::vector<std::string> *warnings, Failure *failure);

// An action of the table: its text, and what the text says.
struct TableAction {
  std::string text;
  ActionRecord record;
};

// Code to action, the text being the one code2word answers on the lexicon
// that the engine makes of the action table (action_table.h says which text
// stands for a code that several lines share).
using ActionTexts = std::unordered_map<int, TableAction>;

// Reads the action table at path; read_action_table's failures.
bool read_action_texts(const std::string &path, ActionTexts *texts, Failure *failure);

}  // namespace slu::internal

#endif  // UNDERSTAND_TABLES_H

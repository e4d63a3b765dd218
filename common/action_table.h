// Reader of the action table that the compiler writes: one line per action,
// its text, a blank and its code. The engine, the model builder and the
// embedding library read it with read_action_table; slu_action_strings
// reads the same lines with read_table_lines and keeps its stricter line
// form of its own.
//
// Which text stands for a code that several lines share: the first line of
// each text holds that text (a later line with the same text adds nothing),
// and of the texts left with one code, the one that the lexicon library's
// search by code finds in a lexicon filled with them in file order
// (code2word; lexicon::code_texts in lexicon/record_tree.h gives the same without
// the registry). That search depends on the shape of the lexicon's tree, so
// no rule on the lines' places alone gives it.
#ifndef COMMON_ACTION_TABLE_H
#define COMMON_ACTION_TABLE_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"

namespace slu::internal {

struct ActionEntry {
  std::string text;
  int code;
};

// Reads the table at path into entries, in file order. The code is the
// number after the line's last blank (space or tab), so that a text may hold
// blanks (a sequence action is written as the grammar gives it); the text is
// the line before that blank, without trailing blanks. A carriage return
// before the newline is dropped and empty lines are skipped. A line whose
// last field is not a whole number that fits an int is a text without a
// code, numbered one after the previous line (the first line: 1).
// Returns false with "can't open:" and the path when the file can't be
// opened or read.
bool read_action_table(const char *path, std::vector<ActionEntry> *entries, Failure *failure);

// Hands each line of the file at path to on_line, in file order. A line
// ends after its newline, which it keeps; with a max_length other than 0, a
// longer line is cut every max_length bytes, as fgets cuts it with a buffer
// of max_length + 1 bytes, and each part comes as a line of its own. NUL
// bytes are part of the line. Stops at the first line for which on_line
// returns false (with its own failure set). Returns false with "can't
// open:" and the path when the file can't be opened or read.
bool read_table_lines(const char *path, std::size_t max_length,
                      const std::function<bool(std::string_view line)> &on_line,
                      Failure *failure);

}  // namespace slu::internal

#endif  // COMMON_ACTION_TABLE_H

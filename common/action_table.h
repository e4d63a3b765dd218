// Reader of the action table that the compiler writes: one line per action,
// its text, a blank and its code. The engine and the model builder read it
// with this one reader.
#ifndef COMMON_ACTION_TABLE_H
#define COMMON_ACTION_TABLE_H

#include <string>
#include <vector>

#include "failure.h"

namespace slu {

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

}  // namespace slu

#endif  // COMMON_ACTION_TABLE_H

// Action string producer (namespace action_strings): for every action
// of one section of a grammar, the word string that a compiled model's best
// path produces for it.
//
// The program loads the actions of the compiler's action table, then, action
// by action, writes a one-action acceptor, lets the OpenFst command-line tools
// compose the model with it and print the best path's words, and reads those
// words back. The search runs through the system shell with three temporary
// files of fixed names in the current directory ("temp.tmp", "temp.fst",
// "temp.fst.txt"), so two runs must not share a working directory.
// Functions return their errors; only main reports them.
#ifndef ACTION_STRINGS_SLU_ACTION_STRINGS_H
#define ACTION_STRINGS_SLU_ACTION_STRINGS_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "failure.h"
#include "slu_constants.h"

namespace slu::internal::action_strings {

// Capacity of the action table: it holds at most MAX_ACTION - 1 actions.
constexpr int MAX_ACTION = 2000;

// Lines are read into buffers of kLineBuffer bytes.

// Field slots of a line read back from "temp.fst.txt": at most
// MAX_LINE_FIELD - 1 fields are kept, the slot after the last one stays null.
constexpr int MAX_LINE_FIELD = 10;

// One action of the table.
struct Action {
  std::string text;  // the action text: its line's first token
  int section;       // the number right after "action("
  int code;          // the action's code: its output label in the model
};

// The actions in the order of the action table.
using ActionList = std::vector<Action>;

// The settings of the command line.
struct CommandLine {
  std::string action;  // -action: the action table
  std::string fst;     // -fst: the compiled model
  std::string dico;    // -dico: the word table
  int section = -1;    // -section, read as atoi reads it; -1 stands for "not given"
  bool help = false;   // "-h" stood at an option position
};

// Reads the command line as command_line.h reads it: the four settings are
// required (a section of -1 is none), and a value is never examined as an
// option. Stops with settings->help set as soon as "-h" stands at an option
// position. Returns false with *failure set on the first error in argument
// order, or when a setting is missing after the walk.
bool read_command_line(int argc, char **argv, CommandLine *settings, Failure *failure);

// Writes the usage text of "-h", with `program` as the program's name.
void print_usage(std::FILE *out, const char *program);

// Reads the action table at `path` (read_table_lines, lines of at most
// kLineBuffer - 1 bytes) into *actions: the lines that hold "action(",
// each its action text, a space and its code. Returns false with *failure
// set when the file can't be read, an action line is badly formed or the
// table is full.
bool load_action(const char *path, ActionList *actions, Failure *failure);

// Writes to `out` the acceptor, in the OpenFst text format with numeric
// labels, that accepts any sequence of the section's other actions followed
// by the action actions[index].
void print_fst_section(std::FILE *out, const ActionList &actions, int section,
                       std::size_t index);

// For every action of `section`, in table order, prints on standard output
// the action's text, a tab and the best word string of the model `fst` that
// ends with that action (words spelled with the word table `dico`), or
// "WARNING" when there is none. Each temporary file is removed and created
// anew, exclusively, before it is written, so that none is written through a
// symbolic link. Returns
// false with *failure set when a temporary file can't be written or read
// back, or standard output can't be written; the lines of the actions done
// before stay written.
bool process_section(const ActionList &actions, int section, const char *fst, const char *dico,
                     Failure *failure);

// Splits `line` in place into fields (runs of characters other than space,
// tab, newline and carriage return), stores them from fields[0] on and sets
// the slot after the last stored one to null. Fields past the
// (MAX_LINE_FIELD - 1)-th are ignored. Returns the number of fields stored.
int split_fields(char *line, char *fields[MAX_LINE_FIELD]);

}  // namespace slu::internal::action_strings

#endif  // ACTION_STRINGS_SLU_ACTION_STRINGS_H

// The files that slu_compile writes under a prefix, as the model builder
// finds and reads them.
//
// The sections of a grammar are those of its action table: every section
// line of the grammar enters one "change_section(<number>,...)" entry action
// with a number other than 0 (exit and close actions carry 0). The table is
// written by the same compile as the transducers, so a file left under the
// prefix by an earlier compile never names a section.
//
// A section's transducer file carries the id text of its grammar line
// ("<prefix>_section<id text>.txt", e.g. "03" for section 3), its exit
// transducer the number ("<prefix>_section<number>_exit.txt"). The id text
// is not in the action table, so the prefix's folder is listed to find the
// transducer file; when two files could be it (a stale "_section3.txt"
// beside a fresh "_section03.txt") nothing tells them apart and the builder
// stops.
#ifndef MODEL_COMPILER_FILES_H
#define MODEL_COMPILER_FILES_H

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fst/symbol-table.h>
#include <fst/vector-fst.h>

#include "action_table.h"
#include "failure.h"
#include "grammar_files.h"

namespace slu::internal {

// ---- The sections of an action table ---------------------------------------

struct SectionActions {
  // The section numbers, in table order, each once.
  std::vector<int> numbers;
  // The code of every entry action, with the number of its section.
  std::map<int, int> section_of_code;
};

// The entries "change_section(<number>,..." of table whose number (an
// optional sign and digits, followed by a comma) is not 0.
SectionActions section_actions(const std::vector<ActionEntry> &table);

// Whether text is an action of section number: it begins with
// "action(<number>," (the section's keyword, end-of-sequence and
// end-of-section actions, those slu_action_strings lists).
bool is_section_action(const std::string &text, int number);

// The relabelling that keeps, on the outputs of a section's transducer, only
// the actions of that section: every code of table other than 0 whose text
// does not begin with "action(<number>," (the section's keyword,
// end-of-sequence and end-of-section actions), paired with 0.
std::vector<std::pair<int, int>> foreign_actions(const std::vector<ActionEntry> &table,
                                                 int number);

// ---- Finding a section's files -----------------------------------------------

struct SectionFiles {
  int number = 0;
  // The id text of the transducer file's name and the two names, each the
  // prefix followed by the rest as the compiler builds it.
  std::string id_text;
  std::string transducer;  // "<prefix>_section<id text>.txt"
  std::string exit;        // "<prefix>_section<number>_exit.txt"
};

// For each number, in order, the section's files under prefix. The
// transducer is the one entry of the prefix's folder (the prefix's folder
// part, or the current folder) named "<prefix>_section<T>.txt" whose id text
// T reads as the number the way "%d" reads it (white space skipped, a sign,
// digits, whatever follows ignored) and is not "<number>_exit" (the
// section's exit file). Whether the exit file exists is not checked here.
// Returns false with
//   "can't open:" and "<prefix>_section<number>.txt" when no entry qualifies
//     (the compiler creates the file for every section, empty or not);
//   "several section files for section <number>:" and their names, sorted,
//     separated by spaces, when more than one does;
//   "can't open:" and the folder when it can't be listed.
bool find_section_files(const std::string &prefix, const std::vector<int> &numbers,
                        std::vector<SectionFiles> *sections, Failure *failure);

// ---- Reading ---------------------------------------------------------------------

// Reads the whole file at path into text. Returns false with "can't open:"
// and the path when it can't be opened or read (a folder included).
bool read_whole_file(const std::string &path, std::string *text, Failure *failure);

// Whether text, a file that the compiler wrote, ends with a line end: the
// compiler writes every line with its line end, so a file whose last line
// has none was cut short (by a full disk, a copy or a write that stopped),
// and its last line may read as something else ("1\t2" of
// "1\t2\t<word>..." as a final state with a weight). Returns false with
// "truncated file:" and name. An empty text is whole.
bool whole_lines(const std::string &text, const std::string &name, Failure *failure);

// Reads a symbol table in OpenFst's text format (a symbol, a blank, its
// number, a line each). Returns null with "bad format in:" and name when a
// line does not have two fields or its number is not a number; OpenFst's
// complaint is on stderr first.
std::unique_ptr<fst::SymbolTable> parse_symbol_table(const std::string &text,
                                                     const std::string &name, Failure *failure);

// Compiles a transducer in OpenFst's text format as fstcompile does: the
// first line's state is the start, states are numbered in order of first
// appearance, input labels are symbols of ilabels and output labels symbols
// of olabels (numbers where the table is null). A text without lines gives
// a transducer without states. Returns false with "bad format in:" and name
// when a line has a bad number of fields, an unknown symbol, a bad number or
// weight, or is longer than OpenFst's reader takes (8095 bytes); OpenFst's
// complaint, with the line number, is on stderr first.
bool compile_text_fst(const std::string &text, const std::string &name,
                      const fst::SymbolTable *ilabels, const fst::SymbolTable *olabels,
                      fst::StdVectorFst *result, Failure *failure);

}  // namespace slu::internal

#endif  // MODEL_COMPILER_FILES_H

// The stages of slu_check, each on data in memory, for check_grammar() and
// the tests:
//   1. compile_grammar_file() of the compiler library (slu_compile.h) on
//      the grammar, with the record of where each element stands;
//   2. GrammarActions: what the checks and drawings say of each action (its
//      text, the grammar line it comes from, a short label);
//   3. the checks: example_phrase() (in the section's strings model),
//      understood_back() (with the engine on the whole model), and
//      overlap_findings() (on the keywords' words);
//   4. dot_text() and run_dot() for the drawings.
#ifndef CHECK_CHECK_PARTS_H
#define CHECK_CHECK_PARTS_H

#include <map>
#include <string>
#include <vector>

#include <fst/vector-fst.h>

#include "failure.h"
#include "slu_check.h"
#include "slu_compile.h"

namespace slu::internal {

// What the compiler records of a grammar's elements.
using compiler::GrammarSources;
using compiler::KeywordSource;
using compiler::SectionSource;
using compiler::SequenceSource;

// ---- Actions ---------------------------------------------------------------------

// Each action of a compiled grammar: its text (as in the action table), the
// line of the element it comes from (keyword, sequence or section) and a
// short label for drawings (a keyword's action attribute, a section's
// action_start or action_end, an end of sequence or section as
// "#ENDSEQUENCE(n)" or "#ENDSECTION(n)", "close", a sequence's action).
struct ActionInfo {
  std::string text;
  int line = 0;
  std::string label;
};

class GrammarActions {
 public:
  // From the action table (code, text) and the compiler's record.
  GrammarActions(const std::map<int, std::string> &texts, const GrammarSources &sources);

  // The action's text, line and label; for a code without an action, its
  // number as text and label, line 0.
  ActionInfo info(int code) const;
  std::string text(int code) const { return info(code).text; }

 private:
  std::map<int, ActionInfo> info_;
};

// ---- Checks ------------------------------------------------------------------------

// The input labels of the cheapest path of strings (a section's strings
// model, arcs sorted by input label) whose actions are actions of codes
// (the section's, in table order) ending with code, epsilons left out: the
// word string that slu_action_strings prints for the action. Empty when no
// path has words.
std::vector<int> example_phrase(const fst::StdVectorFst &strings, const std::vector<int> &codes,
                                int code);

// The overlap findings of the keywords of section (see slu_check.h), each
// on the later of its two lines, and of its start and end words (on its
// line) with the keywords of every section.
std::vector<Finding> overlap_findings(const GrammarSources &sources, const SectionSource &section);

// ---- Texts -----------------------------------------------------------------------

// A cost or weight as "%g" writes it: "0.5", "3", "1e+10".
std::string number_text(float number);

// ---- Drawings ----------------------------------------------------------------------

// The transducer in Graphviz's DOT language, left to right: states as
// circles (final ones doubled, with their weight when not 0), the start
// state bold, arcs labelled "word", "word:label" when they output an
// action, and "/weight" when they cost; words from words, labels from
// actions. Every text is escaped for a DOT string.
std::string dot_text(const fst::StdVectorFst &transducer, const std::string &title,
                     const fst::SymbolTable &words, const GrammarActions &actions);

// Runs "dot -Tsvg dot_file" (no shell, a dot_file that begins with '-'
// given as "./<dot_file>") and waits for it. Its output goes into a new
// file beside svg (staged_files.h: created exclusively, never through a
// link), renamed to svg once dot has succeeded: whatever stood at svg (a
// link included) is replaced, never written through. Returns false with
// "can't run:" and "dot" when it can't be started, or "can't write in:"
// and svg when the file can't be made or dot fails.
bool run_dot(const std::string &dot_file, const std::string &svg, Failure *failure);

}  // namespace slu::internal

#endif  // CHECK_CHECK_PARTS_H

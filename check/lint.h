// The markup checks of slu_check: what the compiler reads otherwise than a
// grammar's author meant. The compiler reads one line at a time, finds an
// element by a plain substring ("<section", "<sequence", "<keyword") and an
// attribute by a space, its name and "=" followed by a double-quoted value;
// anything else is ignored or read as it stands, often without a word. These
// checks scan the grammar's raw lines for the usual slips, each a warning
// with a rule name:
//   attribute_blanks  blanks around "=" (action = "on"), or a tab before an
//                     attribute's name: the compiler does not find it;
//   quotes            a value in single quotes, or in none;
//   in_comment        an element inside <!-- -->: compiled all the same;
//   entity            &amp; and the like: read as they stand, into words;
//   misread           an attribute or value the markup reads as something
//                     else: repetition other than "oui" (or "non"), ordre
//                     or "#end" in another case, an attribute name in
//                     another case, a keyword without an action (left out);
//   outside           a keyword or sequence after </section> or a keyword
//                     after </sequence>: closing tags are ignored, so it
//                     goes into the element before;
//   split             an element's tag or content that goes on past its
//                     line;
//   text_before       a ">" before a keyword on its line (the end of a
//                     comment): the compiler reads the content after it.
// Grammar lines are counted as the compiler counts them: a line read in
// several parts is one line.
#ifndef CHECK_LINT_H
#define CHECK_LINT_H

#include <string>
#include <string_view>
#include <vector>

#include "failure.h"
#include "slu_check.h"
#include "slu_compile.h"

namespace slu::internal {

// The markup findings of a grammar's text (kind kMarkup), by line.
std::vector<Finding> markup_findings(std::string_view text);

// Two sections with the same start words (kSameStart) or the same end words
// (kSameEnd): the model reads them at the same cost, and which section it
// enters or leaves is a tie. Each pair on the later section's line.
std::vector<Finding> shared_section_words(const compiler::GrammarSources &sources);

// The compiler's failure on a grammar line as an error (kind kCompile) on
// that line: its line as slu_compile writes it, without "ERREUR : " (or
// "ERREUR: ") and without blanks at its end.
Finding compile_finding(const Failure &failure);

// Reads the grammar at path and adds its markup findings to the report,
// each in the section it stands in (from the section's line to the next
// section's), before the first section or without sections in
// report->findings. Returns false with "can't open:" and path.
bool add_markup_findings(const std::string &path, CheckReport *report, Failure *failure);

}  // namespace slu::internal

#endif  // CHECK_LINT_H

// Regression tests of a grammar: utterances with the actions expected of
// their best analysis, in the format of examples/<name>.utterances.
#ifndef UNDERSTAND_EXPECT_H
#define UNDERSTAND_EXPECT_H

#include <string>
#include <string_view>
#include <vector>

#include "slu/understand.h"

namespace slu::internal {

// One line of an utterances file: the utterance, then for each expected
// action a tab and the action, written one of three ways:
//   - its whole text in the action table, as quiro_slu prints it
//     (action(1,1,0,"pizza","a_margherita"));
//   - its name (action_matches() says which name each kind has): pizza;
//   - its name and, after blanks, the values of its slots as slot=value
//     (lights_on room=kitchen number=21): a keyword with those slots, those
//     values (a number in decimal), and any others.
// A name stays the same when keywords are added to the grammar; a whole
// text holds the keyword numbers, which change. A line that expects no
// action says so with a tab and kNothingExpected alone.
struct Expectation {
  std::string utterance;
  std::vector<std::string> actions;
  bool nothing = false;  // the line says kNothingExpected: actions is empty
};

// The field that expects no action: what the failure report writes for no
// action, so that a report's "got" line pasted into the file means it.
constexpr char kNothingExpected[] = "(nothing)";

// Reads one line of an utterances file; false for a line to skip (empty, or
// beginning with "#"). Empty action fields (a tab at the end) are ignored.
bool parse_expectation(std::string_view line, Expectation *expectation);

// Why the line read can't be checked, or null: it expects no action and
// does not say kNothingExpected (a file whose tabs became blanks), or says
// it beside actions.
const char *expectation_error(const Expectation &expectation);

// The action texts of the best analysis; none when there is no analysis.
std::vector<std::string> best_actions(const Understanding &understanding);

// Whether an action is the expected one: its whole text, or its name with
// the slot values given. The name of a keyword or a sequence is its action
// attribute; of a section start or end, the section's action_start or
// action_end; of an end of sequence or section, #ENDSEQUENCE(<q>) or
// #ENDSECTION(<s>); of the close, close.
bool action_matches(std::string_view expected, const Action &action);

// Whether the expected actions appear, in that order, among the actions of
// the best analysis (exact: are exactly its actions), as action_matches()
// says. No analysis has no
// actions; an utterance not understood (its error set) meets nothing.
bool expectation_met(const std::vector<std::string> &expected, const Understanding &understanding,
                     bool exact);

// The report of a failed expectation:
//   <file>:<line>: <utterance>
//     expected: <action>\t<action>...
//     got:      <action>\t<action>...
// "(nothing)" for no action, the error for an utterance not understood.
std::string expectation_failure(const std::string &file, long line, const Expectation &expectation,
                                const Understanding &understanding);

// The report of a line that can't be checked:
//   <file>:<line>: <utterance>
//     error: <why>
std::string expectation_line_error(const std::string &file, long line,
                                   const Expectation &expectation, const char *why);

}  // namespace slu::internal

#endif  // UNDERSTAND_EXPECT_H

// slu_check: a grammar author's diagnostics in one command.
//
// check_grammar() compiles a grammar with the compiler library and builds
// its models with the model builder's library, in one process (the
// compiler's files go to a private temporary folder, removed whatever
// happens), then reports for each section, by the grammar's line numbers:
//   1. unreachable actions: no phrase of the section ends with them (what
//      slu_action_strings shows as WARNING), and the actions of variable
//      sequences, which no path produces (error);
//   2. actions not understood back: the action's example phrase (the
//      cheapest word string of the section's strings model whose actions end
//      with it, as slu_action_strings finds it), understood by the engine
//      with the whole model, does not give that action (error);
//   3. ambiguous phrases: the best analysis of an example phrase has a rival
//      with other actions at the same cost (warning);
//   4. overlapping keywords: the same words; one keyword's words a
//      contiguous part of another's; a keyword of three or more words that
//      reads another's words with inner words left out; the last words of
//      one the first words of another; start or end words of a section that
//      are a keyword's words; two sections with the same start words or
//      the same end words (warning). An overlap of two keywords with the
//      same action is harmless: it is left out, or with all_overlaps kept
//      as a note;
//   5. the markup (lint.h): what the compiler reads otherwise than its
//      author meant, on the grammar's raw lines (warning);
//   6. a grammar the compiler refuses: its message on its line (error).
// draw_grammar() writes the transducers as SVG through Graphviz's dot.
// The program's main reads its command line with read_check_command_line()
// and calls these; every error comes back as a Failure.
#ifndef CHECK_SLU_CHECK_H
#define CHECK_SLU_CHECK_H

#include <cstdio>
#include <string>
#include <vector>

#include "failure.h"

namespace slu::internal {

// ---- Findings --------------------------------------------------------------

// A note tells what does no harm; it counts neither as an error nor as a
// warning.
enum class Severity { kError, kWarning, kNote };

enum class FindingKind { kUnreachable, kNotUnderstood, kAmbiguous, kOverlap, kCompile, kMarkup };

// The forms of an overlap.
enum class OverlapForm {
  kNone,
  kSameWords,   // two keywords with the same words
  kPartOf,      // one keyword's words a contiguous part of another's
  kSkipReads,   // a keyword that reads another's words with inner words left out
  kEndStart,    // the last words of a keyword are the first words of another
  kStartWords,  // a section's start words are a keyword's words
  kEndWords,    // a section's end words are a keyword's words
  kSameStart,   // two sections with the same start words
  kSameEnd,     // two sections with the same end words
};

struct Finding {
  int line = 0;  // the grammar line it is about
  Severity severity = Severity::kWarning;
  FindingKind kind = FindingKind::kOverlap;
  std::string message;  // what the text report writes after the kind
  std::string action;   // the action concerned (its text), if any
  std::string phrase;   // its example phrase, if any
  // Not understood back: the best analysis's actions. Ambiguous: the best
  // analysis's actions and the rival's, and their cost.
  std::vector<std::string> got;
  std::vector<std::string> rival;
  float cost = 0;
  // Overlap: its form, the words of the element on `line` and those of the
  // other keyword, and that keyword's line.
  OverlapForm form = OverlapForm::kNone;
  std::vector<std::string> words;
  std::vector<std::string> other_words;
  int other_line = 0;
  // Overlap of two keywords: whether they have the same action attribute.
  bool same_action = false;
  // Markup: which rule of the markup it is about (lint.h).
  std::string rule;
};

// An action of a section and its example phrase (empty: the section has no
// phrase that ends with it).
struct ActionPhrase {
  int line = 0;
  std::string action;
  std::string phrase;
};

struct SectionReport {
  int number = 0;
  std::string id;  // as the grammar writes it
  int line = 0;
  std::vector<ActionPhrase> phrases;  // in the action table's order
  std::vector<Finding> findings;      // by line
};

struct CheckReport {
  std::string grammar;  // the grammar's path, as given
  // The findings outside every section (before the first one, or all of
  // them when the compiler refused the grammar), by line.
  std::vector<Finding> findings;
  std::vector<SectionReport> sections;
  int actions = 0;  // actions checked
  int errors = 0;
  int warnings = 0;
  int notes = 0;
  // Overlaps of two keywords with the same action, kept as notes or left out.
  int same_action_overlaps = 0;
};

// Two analyses whose costs differ by less than this are a tie: costs are
// sums of the whole numbers of the compiler and the model builder.
inline constexpr float kTieTolerance = 0.01f;

// ---- Checking and drawing ----------------------------------------------------

struct CheckSettings {
  std::string grammar;     // path of the grammar
  std::string draw_folder;  // where the drawings go; empty: none
  bool all_overlaps = false;  // keep overlaps of keywords with the same action, as notes
  // The prefix of a model built earlier (slu_make_model): the phrases are
  // understood with its model and cleaning transducer instead of those built
  // here, once its tables are found to be the grammar's. Empty: none.
  std::string model;
};

// Compiles the grammar, builds its models and checks them (see the top of
// this file); with a draw folder, also draws them there (draw_grammar()).
// A grammar the compiler refuses on one of its lines is checked too: the
// report has the compiler's error and the markup findings. Returns false
// with "can't open:" or "can't read:" and the grammar's path, a failure of
// the compiler on no line of the grammar, the model builder's failure, a
// drawing's failure, or "not enough memory to check:" and the grammar's
// path when an allocation fails; with a model prefix, also the engine's
// failures to read its two files, or "not the model of <grammar>:" and the
// model file when the tables it carries are not those of the grammar (a
// model left from an earlier version of it). The temporary folder is gone
// when it returns, and when a signal ends the process before
// (private_folder.h).
bool check_grammar(const CheckSettings &settings, CheckReport *report, Failure *failure);

// The exit status of a check: 1 with errors, or with warnings when strict;
// 0 otherwise.
int check_status(const CheckReport &report, bool strict);

// ---- Reports -------------------------------------------------------------------

// The report for people: first the findings outside sections, then for
// each section with findings (every section with phrases), a line
// "<grammar>:<line>: section <id>", then, with phrases, one line per action
// "<grammar>:<line>: phrase: <action>\t<words or WARNING>", then one line
// per finding "<grammar>:<line>: <error, warning or note>: <kind>:
// <message>" ("<grammar>:<line>: error: <message>" for the compiler's
// error); last, the count line "<grammar>: <e> error(s), <w> warning(s) in
// <s> section(s), <a> actions", followed by "; <n> note(s)" with notes, or
// by "; <n> overlap(s) of keywords with the same action left out" when
// some were.
std::string text_report(const CheckReport &report, bool phrases);

// The same as one JSON object: grammar, findings (those outside
// sections), sections (section, id, line, findings, and with phrases the
// phrases), actions, errors, warnings, notes, same_action_overlaps and
// status.
std::string json_report(const CheckReport &report, bool phrases, bool strict);

// One finding as the JSON object that json_report() writes for it.
std::string json_finding(const Finding &finding);

// The names that the JSON report gives: "error", "warning" or "note"; the
// kind's key ("unreachable", "not_understood", "ambiguous", "overlap",
// "compile", "markup"); the overlap's form ("same_words", ...; "" for none).
const char *severity_name(Severity severity);
const char *kind_key(FindingKind kind);
const char *form_key(OverlapForm form);

// ---- Command line ---------------------------------------------------------------

struct CheckCommand {
  CheckSettings settings;
  bool json = false;
  bool phrases = false;
  bool strict = false;
  bool help = false;  // print help_text and end with success
  std::string help_text;
};

// Reads the command line (CLI11). Returns false with "bad command line:"
// and what is wrong.
bool read_check_command_line(int argc, const char *const *argv, CheckCommand *command,
                             Failure *failure);

}  // namespace slu::internal

#endif  // CHECK_SLU_CHECK_H

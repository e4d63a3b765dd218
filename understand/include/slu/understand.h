// Spoken language understanding in process: load a compiled grammar once,
// then understand utterances and get their analyses as data.
//
//   slu::LoadError error;
//   auto slu = slu::Understander::load(slu::ModelFiles::from_prefix("out/pizzeria"), {}, &error);
//   if (!slu) { /* error.message, error.detail */ }
//   slu::Understanding u = slu->understand_line("hello a margherita please");
//   for (const slu::Action &a : u.analyses.front().actions) use(a.name, a.words, a.slots);
//
// The analyses are exactly those that quiro_slu prints for the same words
// (the same engine). Loading never ends the process: every error comes back
// as a LoadError. A loaded Understander is read-only: any number of threads
// may call understand() and understand_line() on it at the same time.
//
// Link with the CMake package: find_package(slu_understand CONFIG REQUIRED)
// and target_link_libraries(<target> PRIVATE slu::understand).
//
// The functions marked SLU_EXPORT are all that libslu_understand.so exports;
// whatever else of namespace slu the tool chain has is internal to it.
#ifndef SLU_UNDERSTAND_H
#define SLU_UNDERSTAND_H

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A function of the library's interface (the library is compiled with
// hidden visibility).
#define SLU_EXPORT __attribute__((visibility("default")))

namespace slu {

// The four files that quiro_slu takes.
struct ModelFiles {
  std::string word;    // the word table, <prefix>_dico_word.txt (slu_compile)
  std::string action;  // the action table, <prefix>_dico_action.txt (slu_compile)
  std::string model;   // the understanding model, <prefix>_model.fst (slu_make_model)
  std::string clean;   // the cleaning transducer, <prefix>_clean.fst (slu_make_model)

  // The four files under a prefix given to slu_compile and slu_make_model.
  SLU_EXPORT static ModelFiles from_prefix(const std::string &prefix);
};

struct LoadOptions {
  // Normalise the input for transcripts written by people: Unicode case
  // folding (and composition), typographic apostrophes read as ', Unicode
  // spaces as blanks, and punctuation stripped from both ends of each word
  // (a word of punctuation only disappears). The word table is normalised
  // the same way; words of it that normalise alike keep the first, and each
  // such pair gives one warning (warnings()).
  bool normalize = false;
};

// Why a load failed: the two parts of the programs' "ERREUR : <message>
// <detail>" line, e.g. "can't open:" and the file name.
struct LoadError {
  std::string message;
  std::string detail;
};

// What one call asks for.
struct Request {
  // The number of best analyses, with distinct action sequences (quiro_slu's
  // -prevn): below 1 is 1, above 1,000 is 1,000.
  int nbest = 1;
  // Words said just before the utterance (quiro_slu's -prevword),
  // separated by blanks; they are understood as the utterance's first words.
  std::string context;
};

// What an action is, as its text in the action table says.
enum class ActionKind {
  kSectionStart,   // a section's start words: change_section(<id>,...)
  kSectionEnd,     // a section's end words: change_section(0,...)
  kSequence,       // a sequence's own action attribute
  kKeyword,        // a keyword: action(<s>,<q>,<k>,"<name>","<content>")
  kEndOfSequence,  // action(...,"#ENDSEQUENCE(<q>)","")
  kEndOfSection,   // action(...,"#ENDSECTION(<s>)","")
  kClose,          // change_section(0,"close","")
  kUnknown,        // a code that the action table has no text for
};

// A list or number of a keyword, and what the utterance said for it.
struct Slot {
  std::string name;      // the list's name, or "number"
  bool is_number = false;
  // A list: the value of the item said; a number: empty.
  std::string value;
  // A number: the integer its words say (none when they say none).
  std::optional<long long> number;
  std::vector<std::string> words;  // the words said for it
};

// One action of an analysis: its text as in the action table (or its code
// in decimal when the table has no text for it), and the words it stands
// for (none for an action that reads no word); then what the text says,
// read once when the table is loaded.
struct Action {
  std::string text;
  int code = 0;
  std::vector<std::string> words;
  ActionKind kind = ActionKind::kUnknown;
  // -1 where the kind has none: a section start and end have a section
  // (the section whose end it is; the close has 0); a sequence action its
  // section and sequence; the others all three.
  int section = -1;
  int sequence = -1;
  int keyword = -1;
  // The keyword's or the sequence's action attribute, the section's
  // action_start or action_end, "#ENDSEQUENCE(<q>)", "#ENDSECTION(<s>)" or
  // "close".
  std::string name;
  // A keyword's content, a section start's or end's words, as written (the
  // "_" of the text read back as spaces); empty for the other kinds.
  std::string content;
  // A keyword's lists and numbers, in the order said. A keyword's words
  // are those of its slots too.
  std::vector<Slot> slots;
};

struct Analysis {
  double cost = 0;  // lower is better
  std::vector<Action> actions;
};

// The most words of one utterance (context words aside), as for quiro_slu.
constexpr int kMaxWords = 59999;
// The most analyses one call gives.
constexpr int kMaxAnalyses = 1000;
// The most that the analyses of one answer hold, all together: each action
// counts 1, and each of its words 1 more. The search stops before an
// analysis that would go beyond (budget_reached).
constexpr long kMaxAnswerSize = 524288;

struct Understanding {
  // Best first; empty when nothing is understood (no known word, empty
  // input) or on error.
  std::vector<Analysis> analyses;
  // The words looked up, context words first (normalised when loaded so).
  std::vector<std::string> words;
  // The number of analyses asked for, within [1, 1000].
  int asked = 1;
  // The search stopped at its budget before `asked` analyses were found:
  // its work budget, or kMaxAnswerSize. The analyses found are given.
  bool budget_reached = false;
  // Not empty when the utterance was not understood: "more than 59999
  // words", or "no analysis within the search budget" (not even the best
  // analysis fits).
  std::string error;
};

// ---- N-best lists ------------------------------------------------------------
// A recogniser gives several hypotheses of what was said, each with its
// score; understanding them all and choosing one by both scores beats
// understanding its best hypothesis alone.

// One hypothesis of a recogniser: its words, and its score, a log
// likelihood in natural log units (higher is better): PocketSphinx's
// scores converted from its log base, Vosk's "confidence" of an
// alternative as it is.
struct Hypothesis {
  std::string text;
  double score = 0;
};

// The weights of the choice among the hypotheses (understand_nbest), set
// on development data (bench/speech/). Each hypothesis gets
//   recogniser * -ln(posterior) + understanding * cost + incomplete * (no intent)
// where posterior = exp(scale * score) / sum over the list, cost the cost
// of its best analysis (0 when none), and "no intent" 1 when its best
// analysis has no keyword action of its own (a keyword whose action
// attribute does not begin with '#'): only section start or end words, or
// nothing understood. The lowest total wins; the recogniser's order breaks
// ties.
// On the development set the understanding's cost decided best: the
// scores of PocketSphinx's N-best entries differ little, and the cost
// prefers the hypothesis whose words the grammar explains.
struct NbestWeights {
  double scale = 0.01;
  double recogniser = 1.0;
  double understanding = 0.01;
  double incomplete = 4.0;
};

// One hypothesis of a list once understood.
struct UnderstoodHypothesis {
  std::string text;        // as given (the first of its duplicates)
  double score = 0;        // the best score of its duplicates
  double posterior = 0;    // within the list, duplicates merged
  bool complete = false;   // its best analysis holds a keyword action of its own
  double total = 0;        // the weighted sum that the choice compares
  Understanding understanding;
};

struct NbestUnderstanding {
  // The hypotheses in the order given, duplicates merged into the first
  // (the same words once read as understand_line reads them).
  std::vector<UnderstoodHypothesis> hypotheses;
  // The index of the chosen hypothesis in `hypotheses`; -1 when the list
  // is empty.
  int chosen = -1;
};

class Understander {
 public:
  // Loads the word table, the action table and the two models. Returns null
  // with *error set (unless error is null) when a file can't be read or is
  // not what it should be, a table included that is not the one the models
  // carry (models made by slu_make_model carry theirs); the messages are
  // those of quiro_slu.
  SLU_EXPORT static std::unique_ptr<Understander> load(const ModelFiles &files,
                                                       const LoadOptions &options,
                                                       LoadError *error);
  SLU_EXPORT ~Understander();
  Understander(const Understander &) = delete;
  Understander &operator=(const Understander &) = delete;

  // Understands the utterance made of these words (each a word as
  // quiro_slu reads it, or any text when loaded with normalize); a word ends
  // at a NUL byte, and an empty word is no word (left out, as normalize
  // leaves out a word of punctuation only).
  SLU_EXPORT Understanding understand(const std::vector<std::string> &words,
                                      const Request &request = Request()) const;

  // Understands one line of text: its words are split at blanks, tabs,
  // carriage returns and newlines, as quiro_slu splits its input, and end
  // at a NUL byte.
  SLU_EXPORT Understanding understand_line(std::string_view line,
                                           const Request &request = Request()) const;

  // The same into *out, whose memory serves again: a caller that keeps one
  // Understanding per thread for all its calls saves most allocations.
  SLU_EXPORT void understand_line(std::string_view line, const Request &request,
                                  Understanding *out) const;

  // Understands each hypothesis of an N-best list (as understand_line,
  // with the request) and chooses one by the weights (see NbestWeights).
  // A list of one hypothesis chooses it, and its understanding is exactly
  // understand_line's for its text. The answer is the caller's; any number
  // of threads may call it at the same time, as understand_line.
  SLU_EXPORT NbestUnderstanding understand_nbest(const std::vector<Hypothesis> &hypotheses,
                                                 const Request &request = Request(),
                                                 const NbestWeights &weights = NbestWeights()) const;

  // The warnings of the load, one line each (words of the table that
  // normalise alike).
  SLU_EXPORT const std::vector<std::string> &warnings() const;

 private:
  struct Impl;
  explicit Understander(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace slu

#endif  // SLU_UNDERSTAND_H

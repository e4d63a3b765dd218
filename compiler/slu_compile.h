// Grammar compiler (namespace compiler): turns the line-oriented grammar
// markup into OpenFst text transducers and symbol tables.
//
// Stages, in the order a run goes through them:
//   1. read_line cuts the input into lines, and the attribute scanner
//      (get_field, get_content, remove_space) takes attributes and contents
//      out of one markup line;
//   2. the element handlers (handle_section, handle_sequence, handle_keyword)
//      write the entry, section and exit transducers and number every word
//      and action in the two dictionaries of the compile_state;
//   3. the closings (close_sequence) join the end states of a sequence and
//      end a section;
//   4. the writers of the final files (write_clean_tail, write_joker,
//      write_dico) run once the input is read.
// Every transducer line goes through write_arc, write_word_arc or
// write_final.
// compile_grammar() and compile_grammar_text() drive all of it; the
// program's main only reads its command line with parse_command_line(),
// calls compile_grammar() and reports the failure it returns.
//
// Errors: every function that can fail returns false and fills the
// Failure it is given; the caller stops there and hands the failure
// up. Nothing ends the process, and all of a compile's state lives in its
// compile_state, so a caller may compile again after a failure.
#ifndef COMPILER_SLU_COMPILE_H
#define COMPILER_SLU_COMPILE_H

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "failure.h"
#include "pattern.h"
#include "slu_constants.h"

namespace slu::internal::compiler {

// ---- Capacities -----------------------------------------------------------
// Input lines are read into buffers of kLineBuffer bytes.

// Dictionary slots; a text that would take index MAX_SIZE_DICO - 1 stops the
// run, so each dictionary holds the indices 0 to 998 (in a pattern grammar,
// the dictionaries and the end states have no such limit).
constexpr int MAX_SIZE_DICO = 1000;
// End states of one sequence waiting to be joined to its end state.
constexpr int MAX_END_STATE = 1000;

// ---- Input lines ----------------------------------------------------------

// Reads the next line (with its line end) into `buffer`, which holds
// kLineBuffer bytes; at most kLineBuffer - 1 bytes are read at a time.
// Returns false at the end of input. The line ends at its first NUL byte for
// every later scan.
bool read_line(std::FILE *in, char *buffer);

// The same cut for a grammar held in memory: the next line of `text` from
// *pos on, which advances past it.
bool read_text_line(std::string_view text, std::size_t *pos, char *buffer);

// ---- Attribute scanner ----------------------------------------------------

// The value of attribute `name` in `line`: found after the first space that
// is followed at once by the name and "=", starting two bytes after the "="
// and running up to the next double quote. An absent attribute gives "".
// Fails with "bad format1:" and the line when the value is not closed.
bool get_field(const char *line, const char *name, std::string *value, Failure *failure);

// The text after the first ">" of `line` up to the next "<", without the
// spaces and tabs at either end. Fails with "bad format2:" (no ">") or
// "bad format3:" (no "<" after it) and the line.
bool get_content(const char *line, std::string *content, Failure *failure);

// Replaces, in place, every space of `text` with "_".
void remove_space(std::string &text);

// Words of a start, end or keyword value: split at spaces only (runs of
// spaces separate words, spaces at either end give no word).
inline constexpr std::string_view kWordSeparators = " ";

// ---- Output files ---------------------------------------------------------

// One arc line of a transducer text file: source, target, input symbol (a
// word, or the epsilon or joker text), output action index (0: none) and
// weight, tab-separated.
void write_arc(std::FILE *out, int source, int target, const char *input, int output,
               int weight = 0);
// An arc of the cleaning transducer: the same symbol on both sides (both
// resolved against the word table), no weight.
void write_word_arc(std::FILE *out, int source, int target, const char *symbol);
// A final state line: the state alone, or the state and its final weight.
void write_final(std::FILE *out, int state);
void write_final(std::FILE *out, int state, int weight);

// An output text file that fails with "can't write in:" and its name when it
// can't be created, written or closed. Going out of scope closes it without
// a check (the run has already failed then).
class OutFile {
 public:
  OutFile() = default;
  OutFile(const OutFile &) = delete;
  OutFile &operator=(const OutFile &) = delete;
  ~OutFile();

  // Creates (or empties) the file.
  bool open(const std::string &name, Failure *failure);
  // Flushes and closes the file; fails if any write failed. Closing a file
  // that is not open does nothing.
  bool close(Failure *failure);
  bool is_open() const { return file_ != nullptr; }
  std::FILE *get() const { return file_; }
  const std::string &name() const { return name_; }

 private:
  std::FILE *file_ = nullptr;
  std::string name_;
};

// ---- Where the elements stand --------------------------------------------

// What each handled element entered, with its input line, for tools that
// report on a grammar by its lines. The handlers fill it as they go; nothing
// of it is written to a file. Action fields are indices in the action
// dictionary, 0 for none (yet).
struct SectionSource {
  int line = 0;                    // the section element's input line
  int number = 0;                  // the number read from its id
  std::string id;                  // the id text as written
  std::string action_start, action_end;
  std::vector<std::string> start, end;  // start and end words
  int entry_action = 0;
  int exit_action = 0;
  int end_section_action = 0;      // set when the section is closed
};

struct SequenceSource {
  int line = 0;
  int section = 0;                 // its section's number
  int number = 0;                  // within the section, from 1
  bool variable = false;           // ordre "variable"
  int action = 0;                  // its own action attribute's
  int end_sequence_action = 0;     // set when the sequence is closed
};

struct KeywordSource {
  int line = 0;
  int section = 0;
  int sequence = 0;                // 0 for a keyword before any sequence
  std::string action;              // the action attribute
  std::vector<std::string> words;  // the content's words
  int action_index = 0;
};

struct GrammarSources {
  int line = 0;                    // input line of the text being handled
  bool line_open = false;          // the last text handled did not end its line
  std::vector<SectionSource> sections;
  std::vector<SequenceSource> sequences;
  std::vector<KeywordSource> keywords;
};

// ---- Compiler state -------------------------------------------------------

struct compile_state {
  std::string prefix;
  OutFile section0_file;         // the entry transducer, open all run long
  OutFile section_file;          // the open section's transducer, if any
  int section0_last_state = 0;   // highest state of the entry transducer
  int section_id = 0;
  std::set<int> section_ids;     // the numbers of the sections met so far
  int current_state = 0;         // where the next path of the section begins
  int sequence_start = 0;        // state at which the current sequence began
  int sequence_number = 0;       // 0 before a section's first sequence
  int keyword_number = 0;        // runs over the whole grammar
  bool variable_order = false;   // ordre "variable"
  bool repetition = false;       // repetition "oui"
  bool end_keyword_seen = false;  // the sequence had a "#end" keyword
  std::vector<int> T_end_state;  // end states waiting to be joined
  int pending_end_section = 0;   // end-of-section action for the next sequence

  // The word and action dictionaries: slot i holds the text of index i;
  // slots 0 and 1 (the reserved symbols) are never searched nor stored.
  // NbWord / NbAction count the indices in use.
  std::vector<std::string> T_dico_word = std::vector<std::string>(MAX_SIZE_DICO);
  int NbWord = 2;
  std::vector<std::string> T_dico_action = std::vector<std::string>(MAX_SIZE_DICO);
  int NbAction = 2;

  GrammarSources sources;  // filled by handle_line and the handlers

  // Where each dictionary text stands, for a look-up in constant time.
  std::unordered_map<std::string, int> word_index, action_index;

  // Pattern grammars (the root element's patterns="oui"): keyword contents
  // are patterns, lists are defined by name, and the dictionaries grow as
  // needed.
  bool patterns = false;
  std::string grammar_folder;  // list files are found from here ("": the current folder)
  std::map<std::string, std::vector<SlotForm>> lists;
  std::string open_list;       // the list whose items are being read
  int open_list_line = 0;
  std::vector<SlotForm> open_list_items;
  std::map<std::string, SlotGraph> slot_graphs;  // by list name or number range
};

// ---- Dictionaries ---------------------------------------------------------

// Index of a word / an action text in st's dictionary, entering it (index =
// count) when new; `index` may be null. Fails with "cste MAX_SIZE_DICO too
// small" when a new text takes the index MAX_SIZE_DICO - 1 (it is entered),
// except in a pattern grammar.
bool from_word_to_index(compile_state &st, const std::string &word, int *index, Failure *failure);
bool from_action_to_index(compile_state &st, const std::string &action, int *index,
                          Failure *failure);

// Writes a symbol table: "<epsilon> 0", "<joker> 1", then "text index" for
// each index from 2 to count - 1.
bool write_dico(const std::string &file_name, const std::vector<std::string> &table, int count,
                Failure *failure);

// ---- Element handlers and closings ----------------------------------------

bool handle_section(compile_state &st, const char *line, Failure *failure);
bool handle_sequence(compile_state &st, const char *line, Failure *failure);
bool handle_keyword(compile_state &st, const char *line, Failure *failure);

// A keyword's action text: action(<section>,<sequence>,<keyword>,"<name>","<content>").
std::string keyword_action(int section, int sequence, int keyword, const std::string &name,
                           const std::string &content);
// Fails with "bad value:" and the first word that holds a tab or is a
// reserved symbol.
bool check_words(const std::vector<std::string> &words, Failure *failure);

// ---- Pattern grammars ---------------------------------------------------------

// The root element line: patterns="oui" before the first section makes the
// grammar a pattern grammar.
void handle_root(compile_state &st, const char *line);
// In a pattern grammar: "<list name=.. [file=..]>", "<item [value=..]>..</item>"
// and "</list>" lines. Fails with "bad list at line L:" and what is wrong,
// or "can't open:" and a list file.
bool handle_list(compile_state &st, const char *line, Failure *failure);
bool handle_item(compile_state &st, const char *line, Failure *failure);
bool end_list(compile_state &st, Failure *failure);
// A keyword of a pattern grammar whose action and content are read. Fails
// with "bad pattern at line L, column C:" and what is wrong.
bool handle_pattern_keyword(compile_state &st, const char *line, const std::string &action,
                            const std::string &content, Failure *failure);

// Where a sequence is closed: the three closings differ in a few points.
enum class Closing { kAtNewSequence, kAtNewSection, kAtEndOfInput };
// Closes the section's open sequence; called only once the section has one
// (st.sequence_number > 0).
bool close_sequence(compile_state &st, Closing where, Failure *failure);

// ---- Final files ----------------------------------------------------------

// The cleaning transducer over the words of st's word dictionary.
bool write_clean_tail(const compile_state &st, Failure *failure);
// The joker transducer (its file named with kJokerSuffix): any number of
// jokers, no output.
bool write_joker(const std::string &prefix, Failure *failure);

// ---- Driver ---------------------------------------------------------------

struct CommandLine {
  std::string prefix;
  bool help = false;  // "-h": print usage_text() and end with success
};

// Reads the command line (command_line.h): "-prefix" is required, "-h"
// sets help and stops the walk; a bad command line fails with its message.
bool parse_command_line(int argc, char **argv, CommandLine *command_line, Failure *failure);

// "Syntax: <program> [-h] -prefix <string>\n".
std::string usage_text(const char *program);

// One compile, line by line, for a caller that reads the lines itself:
// start_grammar creates the entry transducer under `prefix`; handle_line
// hands one line (read as read_line cuts it) to its element handler or
// ignores it, counting the input lines in st.sources (a line read in
// several parts is one line); finish_grammar closes the last section and writes the files
// that follow the input.
bool start_grammar(compile_state &st, const std::string &prefix, Failure *failure);
bool handle_line(compile_state &st, const char *line, Failure *failure);
bool finish_grammar(compile_state &st, Failure *failure);

// Compiles the grammar read from `in` (named `input_name` in the "can't
// read:" failure) into the files named from `prefix`. On success *sources,
// when given, tells where each element stands. At the first error it
// returns false with the failure, whose line is the grammar line it stands
// on (a sequence left without an end: that sequence's line; 0 for a read
// error or a file written after the input); the files written until then stay, closed,
// with what was written into them, and the caller may remove them.
bool compile_grammar(std::FILE *in, const std::string &prefix, Failure *failure,
                     const char *input_name = "stdin", GrammarSources *sources = nullptr);

// The same for the grammar in the file at path, read as slu_compile reads
// its standard input; fails with "can't open:" and path when it can't be
// opened or is a folder.
bool compile_grammar_file(const std::string &path, const std::string &prefix, Failure *failure,
                          GrammarSources *sources = nullptr);

// The same for a grammar held in memory.
bool compile_grammar_text(std::string_view grammar, const std::string &prefix, Failure *failure,
                          GrammarSources *sources = nullptr);

}  // namespace slu::internal::compiler

#endif  // COMPILER_SLU_COMPILE_H

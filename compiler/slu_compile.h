// Grammar compiler: turns the line-oriented grammar markup into OpenFst text
// transducers and symbol tables.
//
// Stages, in the order a run goes through them:
//   1. the line reader (read_line, get_field, get_content, remove_space)
//      takes attributes and contents out of one markup line;
//   2. the element handlers (handle_section, handle_sequence, handle_keyword)
//      write the entry, section and exit transducers and number every word
//      and action in the two dictionaries;
//   3. the closings (close_sequence) join the end states of a sequence and
//      end a section;
//   4. the writers of the final files (write_clean_tail, write_glouton,
//      write_dico) run once the input is read.
// compile_grammar() drives all of it; the program's main only reads its
// command line with parse_command_line() and calls it.
#ifndef COMPILER_SLU_COMPILE_H
#define COMPILER_SLU_COMPILE_H

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// ---- Capacities -----------------------------------------------------------

// Input line buffer: a line is read at most MAX_LINE - 1 bytes at a time, so a
// longer line arrives as several lines.
constexpr int MAX_LINE = 8000;
// Dictionary slots; a text that would take index MAX_SIZE_DICO - 1 stops the
// run, so each dictionary holds the indices 0 to 998.
constexpr int MAX_SIZE_DICO = 1000;
// End states of one sequence waiting to be joined to its end state.
constexpr int MAX_END_STATE = 1000;

// Texts of the two reserved symbols, index 0 and 1 of both dictionaries.
extern const char *const CHepsilon;  // "<epsilon>"
extern const char *const CHglouton;  // "<joker>"

// ---- Line reader ----------------------------------------------------------

// Reads the next line (with its line end) into `buffer`, which holds MAX_LINE
// bytes; at most MAX_LINE - 1 bytes are read at a time. Returns false at the
// end of input. The line ends at its first NUL byte for every later scan.
bool read_line(std::FILE *in, char *buffer);

// The value of attribute `name` in `line`: found after the first space that
// is followed at once by the name and "=", starting two bytes after the "="
// and running up to the next double quote. Returns "" when there is no such
// attribute. Stops the run with "bad format1:" when the value is not closed.
std::string get_field(const char *line, const char *name);

// The text after the first ">" of `line` up to the next "<", without the
// spaces and tabs at either end. Stops the run with "bad format2:" (no ">")
// or "bad format3:" (no "<" after it).
std::string get_content(const char *line);

// Replaces, in place, every space of `text` with "_".
void remove_space(std::string &text);

// Words of a start, end or keyword value: split at spaces only (runs of
// spaces separate words, spaces at either end give no word, a tab belongs to
// its word).
inline constexpr std::string_view kWordSeparators = " ";

// ---- Dictionaries ---------------------------------------------------------

// Slot i holds the text of index i; slots 0 and 1 (the reserved symbols) are
// never searched nor stored. NbWord / NbAction count the indices in use.
extern std::string T_dico_word[MAX_SIZE_DICO];
extern int NbWord;
extern std::string T_dico_action[MAX_SIZE_DICO];
extern int NbAction;

// Index of a word / an action text, entering it (index = count) when new.
// Stops the run with "cste MAX_SIZE_DICO too small" when a new text takes
// the index MAX_SIZE_DICO - 1.
int from_word_to_index(const std::string &word);
int from_action_to_index(const std::string &action);

// Empties both dictionaries (for callers that compile more than once).
void reset_dictionaries();

// Writes a symbol table: "<epsilon> 0", "<joker> 1", then "text index" for
// each index from 2 up. Stops the run with "can't write in:" on failure.
void write_dico(const std::string &file_name, const std::string *table,
                int count);

// ---- Compiler state -------------------------------------------------------

// An output text file that reports "can't write in:" with its name when it
// can't be created, written or closed.
class OutFile {
 public:
  OutFile() = default;
  OutFile(const OutFile &) = delete;
  OutFile &operator=(const OutFile &) = delete;
  ~OutFile();

  // Creates (or empties) the file; stops the run if that fails.
  void open(const std::string &name);
  // Flushes and closes the file; stops the run if any write failed.
  void close();
  bool is_open() const { return file_ != nullptr; }
  std::FILE *get() const { return file_; }
  const std::string &name() const { return name_; }

 private:
  std::FILE *file_ = nullptr;
  std::string name_;
};

struct compile_state {
  std::string prefix;
  OutFile section0_file;         // the entry transducer, open all run long
  OutFile section_file;          // the open section's transducer, if any
  int section0_last_state = 0;   // highest state of the entry transducer
  int section_id = 0;
  int current_state = 0;         // where the next path of the section begins
  int sequence_start = 0;        // state at which the current sequence began
  int sequence_number = 0;       // 0 before a section's first sequence
  int keyword_number = 0;        // runs over the whole grammar
  int variable_order = 0;        // 1 for ordre "variable"
  int repetition = 0;            // 1 for repetition "oui"
  int end_keyword_seen = 0;      // the sequence had a "#end" keyword
  std::vector<int> T_end_state;  // end states waiting to be joined
  int pending_end_section = 0;   // end-of-section action for the next sequence
};

// ---- Element handlers and closings ----------------------------------------

void handle_section(compile_state &st, const char *line);
void handle_sequence(compile_state &st, const char *line);
void handle_keyword(compile_state &st, const char *line);

// Where a sequence is closed: the three closings differ in a few points.
enum class closing { at_new_sequence, at_new_section, at_end_of_input };
void close_sequence(compile_state &st, closing where);

// ---- Final files ----------------------------------------------------------

void write_clean_tail(const std::string &prefix);
void write_glouton(const std::string &prefix);

// ---- Driver ---------------------------------------------------------------

// Reads the command line; returns the prefix. Handles "-h" (usage on stderr,
// exit 0) and stops the run on a bad command line.
std::string parse_command_line(int argc, char **argv);

// Compiles the grammar read from `in` into the files named from `prefix`.
void compile_grammar(std::FILE *in, const std::string &prefix);

#endif  // COMPILER_SLU_COMPILE_H

// The model builder slu_make_model: from the files that slu_compile wrote
// under a prefix, the binary models that quiro_slu and slu_action_strings
// read:
//
//   <prefix>_model.fst                the understanding model (model_parts.h)
//   <prefix>_clean.fst                the cleaning transducer, arcs sorted by
//                                     input label
//   <prefix>_section<id>_strings.fst  per section with sequences: its
//                                     transducer with the outputs that are
//                                     not its own actions relabelled to
//                                     epsilon
//
// Stages: read_compiled_grammar() reads and compiles every input (nothing is
// written if one is missing or damaged); write_models() builds the models,
// the understanding model from model_segments() with understanding_model(),
// and writes them. make_models() runs the two; the program's main only reads
// its command line with read_make_model_command_line() and calls it.
#ifndef MODEL_MAKE_MODEL_H
#define MODEL_MAKE_MODEL_H

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fst/symbol-table.h>
#include <fst/vector-fst.h>

#include "action_table.h"
#include "failure.h"

namespace slu::internal {

// ---- Command line ----------------------------------------------------------------

enum class MakeModelCommand { kBuild, kHelp };

// Reads the command line (command_line.h): "-prefix" takes the next
// argument as the prefix and is required; "--grammar" (or "-grammar") the
// grammar to compile first (none: *grammar left empty); "-h" asks for the
// usage at once. Returns false with "must have a value after argument;" and
// the option (nothing after it), "unknown option:" and the argument, or
// "bad syntax, check '-h'" and an empty detail (no prefix).
bool read_make_model_command_line(int argc, const char *const *argv, MakeModelCommand *command,
                                  std::string *prefix, std::string *grammar, Failure *failure);

// Writes "Syntax: <program> [-h] [--grammar <file>] -prefix <string>\n" on
// out, then a line with an example command.
void print_make_model_usage(std::FILE *out, const char *program);

// ---- Stages ----------------------------------------------------------------------

// The compiler's files under a prefix, compiled.
struct CompiledGrammar {
  std::string prefix;
  std::unique_ptr<fst::SymbolTable> words;  // the word table
  // The word table's records as the engines read them (the forward lexicon
  // format), in file order: what the models carry (carry_tables()).
  std::vector<std::pair<std::string, int>> word_records;
  std::vector<ActionEntry> actions;         // the action table
  fst::StdVectorFst entry;                  // "_section0.txt"
  fst::StdVectorFst clean;                  // "_clean_tail.txt", words on both sides
  fst::StdVectorFst joker;                  // "_glouton.txt"
  struct Section {
    int number = 0;
    std::string id_text;              // as in the transducer file's name
    fst::StdVectorFst transducer;     // no state: the section has no sequence
    fst::StdVectorFst exit;           // "_section<number>_exit.txt"
  };
  std::vector<Section> sections;      // in the action table's order
  // Code of each entry action -> its section's number.
  std::map<int, int> section_of_code;
};

// Reads the word table, the action table, the entry, cleaning and joker
// transducers (in that order; the first missing one stops the reading with
// "can't open:" and its name), then, for each section of the action table
// (compiler_files.h), its transducer and exit transducer. Word texts are
// resolved against the word table, output labels are numbers. Returns false
// with "can't open:", "truncated file:" (whole_lines()), "bad format
// in:" or the section files' messages of find_section_files().
bool read_compiled_grammar(const std::string &prefix, CompiledGrammar *grammar,
                           Failure *failure);

// The segments of the model (model_parts.h), from a compiled grammar, in
// this order: for each section its entry path, exit path, start words with
// the walk, keyword entries; then the joker and the filler. Returns false
// with "bad format in:" and the entry transducer's name when it is not made
// of chains.
bool model_segments(const CompiledGrammar &grammar, std::vector<fst::StdVectorFst> *segments,
                    Failure *failure);

// The models of a grammar, in memory.
struct Models {
  fst::StdVectorFst model;  // the understanding model
  fst::StdVectorFst clean;  // the cleaning transducer, arcs sorted by input label
  struct Strings {
    int number = 0;
    std::string id_text;
    fst::StdVectorFst fst;
  };
  std::vector<Strings> strings;  // one per section with sequences, in grammar order
};

// The section's strings model: its transducer with the outputs that are not
// its own actions relabelled to epsilon.
fst::StdVectorFst strings_model(const CompiledGrammar &grammar,
                                const CompiledGrammar::Section &section);

// Builds the three kinds of models. Returns false with "bad format in:"
// (model_segments()) or "can't build:" and the model's file name when an
// OpenFst operation failed.
bool build_models(const CompiledGrammar &grammar, Models *models, Failure *failure);

// What write_models() wrote.
struct WrittenModels {
  std::string model;
  std::string clean;
  std::vector<std::string> strings;  // one per section with sequences
};

// The names of the symbol tables that the model and the cleaning transducer
// carry.
inline constexpr char kModelWordsName[] = "words";
inline constexpr char kModelActionsName[] = "actions";

// Lets the models carry the tables they were built with, so that a reader
// can tell that a word or action table is theirs: the word table as the
// model's input symbols and as both symbol tables of the cleaning
// transducer, and the action table (each text with its code) as the model's
// output symbols, each as the engines read it (of several records of one
// text, the first). The strings models are left as they are.
void carry_tables(const CompiledGrammar &grammar, Models *models);

// Builds the three kinds of models, lets them carry their tables
// (carry_tables()) and writes them under the grammar's prefix, all together
// or not at all (staged_files.h): on a failure every file that was there
// before stays as it was. Returns false with "can't write in:" and the name
// of a file that can't be written, or "can't build:" and the model's name
// when an OpenFst operation failed.
bool write_models(const CompiledGrammar &grammar, WrittenModels *written, Failure *failure);

// read_compiled_grammar() then write_models().
bool make_models(const std::string &prefix, WrittenModels *written, Failure *failure);

// From a grammar to its models in one call: compiles the grammar file with
// the compiler library into the files of slu_compile under the prefix
// (making the prefix's folder first if it is missing), then make_models().
// Returns false with the compiler's failure (as slu_compile reports it, or
// "can't open:" and the grammar's path) or make_models()'s.
bool make_models_from_grammar(const std::string &grammar, const std::string &prefix,
                              WrittenModels *written, Failure *failure);

}  // namespace slu::internal

#endif  // MODEL_MAKE_MODEL_H

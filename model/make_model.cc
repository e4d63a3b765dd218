/*
 * Builds the understanding model, the cleaning transducer and one strings model per non-empty
 * section from the files slu_compile leaves under a prefix. read_compiled_grammar loads and checks
 * every file into a CompiledGrammar; build_models derives the models from it; carry_tables
 * attaches the word and action tables; write_models stages each model and commits them together.
 * make_models runs these in that order, and make_models_from_grammar runs the compiler first.
 */
#include "make_model.h"

#include <filesystem>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>

#include <fst/arcsort.h>
#include <fst/concat.h>

#include "command_line.h"
#include "compiler_files.h"
#include "forward_format.h"
#include "model_parts.h"
#include "slu_compile.h"
#include "staged_files.h"

namespace slu::internal {

namespace {

using fst::StdVectorFst;

// Reads and compiles the transducer at name.
bool read_text_fst(const std::string &name, const fst::SymbolTable *ilabels,
                   const fst::SymbolTable *olabels, StdVectorFst *result, Failure *failure) {
  std::string text;
  // The truncation check follows compiling, so a text that neither parses nor ends with a line end
  // reports a bad format.
  return read_whole_file(name, &text, failure) &&
         compile_text_fst(text, name, ilabels, olabels, result, failure) &&
         whole_lines(text, name, failure);
}

// Writes the transducer into a temporary file of files, to become name.
bool stage_fst(const StdVectorFst &model, const std::string &name, StagedFiles *files,
               Failure *failure) {
  std::ostringstream bytes;
  // Serialising into memory first means a failed Write touches no file.
  if (!model.Write(bytes, fst::FstWriteOptions(name)))
    return failed(failure, "can't write in:", name);
  return files->add(name, bytes.str(), failure);
}

}  // namespace

bool read_make_model_command_line(int argc, const char *const *argv, MakeModelCommand *command,
                                  std::string *prefix, std::string *grammar, Failure *failure) {
  bool help = false;
  // Cleared so that, without a grammar option, main sees an empty grammar and builds from the
  // files already under the prefix.
  grammar->clear();
  // "--grammar" and "-grammar" fill the same string; a later one on the command line decides.
  const CommandOption options[] = {
      {"-prefix", OptionValue::kText, prefix, /*required=*/true},
      {"--grammar", OptionValue::kText, grammar},
      {"-grammar", OptionValue::kText, grammar},
      {"-h", OptionValue::kFlag, &help},
  };
  if (!read_command_line(argc, argv, options, failure)) return false;
  *command = help ? MakeModelCommand::kHelp : MakeModelCommand::kBuild;
  return true;
}

void print_make_model_usage(std::FILE *out, const char *program) {
  std::fprintf(out,
               "Syntax: %s [-h] [--grammar <file>] -prefix <string>\n"
               "Example: %s --grammar examples/pizzeria.xml -prefix out/pizzeria\n",
               program, program);
}

bool read_compiled_grammar(const std::string &prefix, CompiledGrammar *grammar,
                           Failure *failure) {
  // Kept so that later failures can name files under the prefix.
  grammar->prefix = prefix;
  const std::string words_name = prefix + kWordTableSuffix;
  const std::string actions_name = prefix + kActionTableSuffix;
  const std::string entry_name = prefix + kEntrySuffix;
  const std::string clean_name = prefix + kCleanSuffix;
  const std::string joker_name = prefix + kJokerSuffix;
  // Every file that any grammar has, each checked before any is parsed.
  std::string words, actions, entry, clean, joker;
  // The action table is parsed by read_action_table from its path; its text is read here too, for
  // the line-end check below.
  if (!read_whole_file(words_name, &words, failure) ||
      !read_whole_file(actions_name, &actions, failure) ||
      !read_action_table(actions_name.c_str(), &grammar->actions, failure) ||
      !read_whole_file(entry_name, &entry, failure) ||
      !read_whole_file(clean_name, &clean, failure) ||
      !read_whole_file(joker_name, &joker, failure))
    return false;

  // Each is parsed, then checked whole: a file that does not read in its
  // format is a bad format rather than a cut one.
  grammar->words = parse_symbol_table(words, words_name, failure);
  // Null when the word table did not parse, which stops the chain before any transducer needs it.
  const fst::SymbolTable *table = grammar->words.get();
  if (!table || !whole_lines(words, words_name, failure) ||
      !whole_lines(actions, actions_name, failure) ||
      !compile_text_fst(entry, entry_name, table, nullptr, &grammar->entry, failure) ||
      !whole_lines(entry, entry_name, failure) ||
      !compile_text_fst(clean, clean_name, table, table, &grammar->clean, failure) ||
      !whole_lines(clean, clean_name, failure) ||
      !compile_text_fst(joker, joker_name, table, nullptr, &grammar->joker, failure) ||
      !whole_lines(joker, joker_name, failure))
    return false;

  grammar->word_records.clear();
  // The word table file is read once more, this time as records of key and code, in the form
  // carry_tables later rebuilds the model's word table from.
  if (!lexicon::read_forward_lexicon_file(
          words_name.c_str(),
          [grammar](const char *key, int code) { grammar->word_records.emplace_back(key, code); },
          failure))
    return false;

  SectionActions sections = section_actions(grammar->actions);
  grammar->section_of_code = std::move(sections.section_of_code);
  std::vector<SectionFiles> files;
  // Fails when any section of the action table has no transducer file or more than one.
  if (!find_section_files(prefix, sections.numbers, &files, failure)) return false;
  grammar->sections.clear();
  for (const SectionFiles &file : files) {
    CompiledGrammar::Section section;
    section.number = file.number;
    section.id_text = file.id_text;
    // Section transducers take word symbols as inputs and keep numeric action codes as outputs.
    if (!read_text_fst(file.transducer, table, nullptr, &section.transducer, failure) ||
        !read_text_fst(file.exit, table, nullptr, &section.exit, failure))
      return false;
    grammar->sections.push_back(std::move(section));
  }
  return true;
}

bool model_segments(const CompiledGrammar &grammar, std::vector<StdVectorFst> *segments,
                    Failure *failure) {
  segments->clear();
  std::map<int, StdVectorFst> entries;
  // Failures of entry_paths carry no detail of their own, so they are reported against the entry
  // file.
  if (!entry_paths(grammar.entry, grammar.section_of_code, &entries)) {
    return failed(failure, "bad format in:", grammar.prefix + kEntrySuffix);
  }
  for (const CompiledGrammar::Section &section : grammar.sections) {
    const auto entry = entries.find(section.number);
    // A section with no entry path adds neither its entry segment nor the entry-then-walk segment
    // below.
    if (entry != entries.end()) segments->push_back(entry->second);

    StdVectorFst exit = section.exit;
    // An exit transducer without a start or without arcs from it adds nothing.
    if (exit.Start() != fst::kNoStateId && exit.NumArcs(exit.Start()) > 0) {
      move_action_to_first_arc(&exit);
      segments->push_back(std::move(exit));
    }

    // An empty transducer file gives no states; its section keeps any entry and exit segments
    // already added.
    if (section.transducer.Start() == fst::kNoStateId) continue;
    StdVectorFst walk = section.transducer;
    add_sequence_stop_costs(&walk);
    if (entry != entries.end()) {
      StdVectorFst start_then_walk = entry->second;
      // The walk is appended after the entry, so this segment is the entry path followed by the
      // section's transducer.
      fst::Concat(&start_then_walk, walk);
      segments->push_back(std::move(start_then_walk));
    }
    StdVectorFst keywords;
    if (keyword_entries(walk, &keywords)) segments->push_back(std::move(keywords));
  }
  // The joker and the filler words always close the list, so segments is never empty on success.
  StdVectorFst joker = grammar.joker;
  mark_absorbed(&joker);
  segments->push_back(std::move(joker));
  segments->push_back(filler_words(*grammar.words));
  return true;
}

StdVectorFst strings_model(const CompiledGrammar &grammar,
                           const CompiledGrammar::Section &section) {
  // Unlike the walk in model_segments, this copy gets no sequence stop costs; only the outputs of
  // other sections' actions are relabelled to 0.
  StdVectorFst strings = section.transducer;
  keep_section_actions(&strings, foreign_actions(grammar.actions, section.number));
  return strings;
}

bool build_models(const CompiledGrammar &grammar, Models *models, Failure *failure) {
  std::vector<StdVectorFst> segments;
  if (!model_segments(grammar, &segments, failure)) return false;
  models->model = understanding_model(segments, nonempty_filter(*grammar.words));
  // OpenFst marks a failed build with kError instead of stopping, as the build runs with fatal
  // errors off.
  if (models->model.Properties(fst::kError, false)) {
    return failed(failure, "can't build:", grammar.prefix + kModelSuffix);
  }
  models->clean = grammar.clean;
  // The copy is sorted by input label; grammar.clean stays as compiled.
  fst::ArcSort(&models->clean, fst::ILabelCompare<fst::StdArc>());
  models->strings.clear();
  for (const CompiledGrammar::Section &section : grammar.sections) {
    // Sections skipped here are the ones model_segments gives no walk, so no strings file is
    // written for an empty section.
    if (section.transducer.Start() == fst::kNoStateId) continue;
    models->strings.push_back({section.number, section.id_text, strings_model(grammar, section)});
  }
  return true;
}

void carry_tables(const CompiledGrammar &grammar, Models *models) {
  fst::SymbolTable words(kModelWordsName);
  // Each symbol gets the code recorded for it, not a code from the order of adding.
  for (const auto &[text, code] : grammar.word_records) words.AddSymbol(text, code);
  fst::SymbolTable actions(kModelActionsName);
  for (const ActionEntry &entry : grammar.actions) actions.AddSymbol(entry.text, entry.code);
  models->model.SetInputSymbols(&words);
  models->model.SetOutputSymbols(&actions);
  models->clean.SetInputSymbols(&words);
  models->clean.SetOutputSymbols(&words);
}

bool write_models(const CompiledGrammar &grammar, WrittenModels *written, Failure *failure) {
  const std::string &prefix = grammar.prefix;
  // Everything is built before the first file is written.
  Models models;
  // A build failure returns before any file is staged.
  if (!build_models(grammar, &models, failure)) return false;
  carry_tables(grammar, &models);
  WrittenModels names;
  names.model = prefix + kModelSuffix;
  names.clean = prefix + kCleanModelSuffix;
  StagedFiles files;
  if (!stage_fst(models.model, names.model, &files, failure) ||
      !stage_fst(models.clean, names.clean, &files, failure))
    return false;
  for (const Models::Strings &strings : models.strings) {
    // A strings file is named by the section's id text, as its transducer file is.
    const std::string name = strings_file_name(prefix, strings.id_text);
    if (!stage_fst(strings.fst, name, &files, failure)) return false;
    names.strings.push_back(name);
  }
  // Until commit succeeds, none of the staged models is in place.
  if (!files.commit(failure)) return false;
  *written = std::move(names);
  return true;
}

bool make_models(const std::string &prefix, WrittenModels *written, Failure *failure) {
  CompiledGrammar grammar;
  return read_compiled_grammar(prefix, &grammar, failure) &&
         write_models(grammar, written, failure);
}

bool make_models_from_grammar(const std::string &grammar, const std::string &prefix,
                              WrittenModels *written, Failure *failure) {
  // A folder that can't be made shows as the compiler's "can't write in:".
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(prefix).parent_path();
  // The error is ignored: a folder that can't be made makes the compiler fail on its first write.
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  // The models are then built from the files this compile has just written.
  return compiler::compile_grammar_file(grammar, prefix, failure) && make_models(prefix, written, failure);
}

}  // namespace slu::internal

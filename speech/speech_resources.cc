/*
 * Builds the files a speech recogniser needs for a compiled grammar, and reads the command line
 * that asks for them. make_speech_resources runs the stages in order. It looks the grammar's words
 * up in the dictionary and may propose pronunciations for the missing ones. It then draws phrases
 * from the grammar, tops them up so they cover the words, adds the author's utterances and trains
 * the language model. Last it builds the word acceptor and, when that has no loop, its FSG and
 * JSGF texts. Every output is rendered in memory and staged, and only a final commit writes the
 * set. FSG, JSGF and proposal files left by a previous run are then removed.
 * read_speech_command_line fills the SpeechSettings that make_speech_resources consumes.
 */
#include "speech_resources.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <map>
#include <sstream>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "compiler_files.h"
#include "gnu_options.h"
#include "make_model.h"
#include "private_folder.h"
#include "speech_parts.h"
#include "staged_files.h"
#include "text_scan.h"

namespace slu::internal {

namespace {

using Json = nlohmann::ordered_json;

// Shown as the program's name in the help text when argv holds no name.
constexpr char kProgram[] = "slu_speech_resources";
// Upper bounds the command line enforces: --phrases must lie between 1 and kMostPhrases, and
// --order between 1 and kHighestOrder.
constexpr int kMostPhrases = 1000000;
constexpr int kHighestOrder = 6;

// "<word> (<grammar>:<line>)", or the word alone when its line is unknown.
std::string word_with_line(const MissingWord &word, const std::string &grammar) {
  // A line of 0 means the word's place in the grammar text is unknown, and with no grammar file
  // there is nothing to cite; e.g. "lamp" at 12 in "home.xml" gives "lamp (home.xml:12)".
  if (word.line == 0 || grammar.empty()) return word.word;
  return word.word + " (" + grammar + ":" + std::to_string(word.line) + ")";
}

// The letter-to-sound tool's pronunciation of each missing word, added to
// the vocabulary. Returns false with "can't run:" and t2p, or "can't
// propose a pronunciation for:" and the word.
bool propose_pronunciations(const Dictionary &dictionary, const std::string &grammar,
                            Vocabulary *vocabulary, std::vector<std::string> *warnings,
                            Failure *failure) {
  // With nothing to propose, no folder is made and no program is run.
  if (vocabulary->missing.empty()) return true;
  // The tool's output and error go to files in a scratch folder; the same two files serve every
  // word, and each run's output is read back before the next run.
  PrivateFolder folder;
  if (!folder.make(failure, "slu_speech")) return false;
  const std::string out = folder.path() + "/t2p.out";
  const std::string err = folder.path() + "/t2p.err";
  for (const MissingWord &word : vocabulary->missing) {
    std::string output, pronunciation;
    // The word is lower-cased before t2p sees it; failing to start the tool or to read its output
    // ends the whole step.
    if (!run_program({"t2p", lower_case(word.word)}, out, err, failure) ||
        !read_whole_file(out, &output, failure))
      return false;
    // A proposal using a phone the dictionary never uses is refused, not written.
    if (!t2p_phones(output, dictionary.phones(), &pronunciation))
      return failed(failure, "can't propose a pronunciation for:", word.word);
    // The proposal joins the vocabulary with one pronunciation and the proposed flag set; the word
    // also stays in the missing list, which the report later pairs with this proposal by label.
    vocabulary->words.push_back({word.word, word.label, {pronunciation}, true});
    warnings->push_back("not in the dictionary, pronunciation proposed: " +
                        word_with_line(word, grammar) + " " + pronunciation);
  }
  return true;
}

// A name for the FSG and JSGF grammars: the prefix's file name, with every
// character other than a letter, a digit or '_' as '_'.
std::string grammar_name(const std::string &prefix) {
  // Only the last path component counts; e.g. "out/smart-home.v2" becomes "smart_home_v2".
  std::string name = std::filesystem::path(prefix).filename().string();
  for (char &c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
  }
  // A name that would be empty or begin with a digit gets a leading 'g', so "out/3d" gives "g3d"
  // and an empty file name gives "g".
  return name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) ? "g" + name : name;
}

// Stages one file and records its name, so the list of names follows the staging order that
// SpeechReport::files promises.
bool stage_text(const std::string &name, const std::string &text, StagedFiles *files,
                std::vector<std::string> *names, Failure *failure) {
  if (!files->add(name, text, failure)) return false;
  names->push_back(name);
  return true;
}

}  // namespace

// The order of stages matters: the missing words must be settled before phrases are drawn, because
// the labels left out of the vocabulary shape the phrase acceptor, and the language model needs
// the final sentences.
bool make_speech_resources(const SpeechSettings &settings, SpeechReport *report, Failure *failure) {
  const std::string &prefix = settings.prefix;
  std::string grammar_text;
  // The grammar text is read only for the line numbers of its words; without it every missing word
  // is reported without a line.
  if (!settings.grammar.empty()) {
    WrittenModels models;
    if (!make_models_from_grammar(settings.grammar, prefix, &models, failure) ||
        !read_whole_file(settings.grammar, &grammar_text, failure))
      return false;
  }
  CompiledGrammar grammar;
  Dictionary dictionary;
  // The compiled grammar is read from the prefix whether or not it was just built, so both paths
  // use the same files.
  if (!read_compiled_grammar(prefix, &grammar, failure) ||
      !dictionary.read(settings.dictionary, failure))
    return false;

  // The vocabulary, with the missing words reported or proposed.
  Vocabulary vocabulary =
      speech_vocabulary(*grammar.words, dictionary, grammar_word_lines(grammar_text));
  std::vector<std::string> warnings;
  // Without --propose-pronunciations a single missing word fails the run, listing every missing
  // word at once, e.g. "lamp (home.xml:12) dimmer".
  if (!vocabulary.missing.empty() && !settings.propose) {
    std::string words;
    for (const MissingWord &word : vocabulary.missing)
      words += (words.empty() ? "" : " ") + word_with_line(word, settings.grammar);
    return failed(failure, "not in the dictionary " + settings.dictionary + ":", words);
  }
  if (!propose_pronunciations(dictionary, settings.grammar, &vocabulary, &warnings, failure))
    return false;

  // The phrases of the grammar: drawn, then one for each word not drawn.
  const PhraseAcceptor phrases = phrase_acceptor(grammar, vocabulary.left_out_labels);
  std::vector<std::vector<int>> drawn =
      random_phrases(phrases.fst, settings.phrases, static_cast<std::uint64_t>(settings.seed));
  // Counted before cover_words appends its phrases, so the difference reports how many were added
  // for words the draw missed; e.g. 5000 drawn plus 3 added give 5003 phrases in all.
  const std::size_t drawn_count = drawn.size();
  std::set<int> labels;
  for (const SpeechWord &word : vocabulary.words) labels.insert(word.label);
  // The labels it returns are reported by name as words in no phrase.
  const std::set<int> unsaid = cover_words(phrases.fst, labels, &drawn);
  // Checked after covering, so the run fails only when neither the draw nor the covering produced
  // any phrase.
  if (drawn.empty()) return failed(failure, "no phrase in the grammar of:", prefix);
  std::vector<std::vector<std::string>> sentences;
  for (const std::vector<int> &phrase : drawn) {
    std::vector<std::string> words;
    // Phrases hold grammar labels, while the language model is trained on the words' spellings.
    for (const int label : phrase) words.push_back(grammar.words->Find(label));
    sentences.push_back(std::move(words));
  }

  // The author's utterances.
  std::vector<std::string> utterance_lines;
  for (const std::string &file : settings.utterances) {
    if (!read_utterances(file, &utterance_lines, failure)) return false;
  }
  // Lines from every utterance file are gathered first, then added together; this call may grow
  // both the vocabulary and the sentences, and its counts go into the report.
  const UtteranceWords utterances =
      add_utterances(utterance_lines, dictionary, &vocabulary, &sentences);

  std::string arpa;
  if (!train_language_model(sentences, settings.order, &arpa, failure)) return false;

  // The word acceptor, and the FSG and JSGF when it has no cycle.
  const fst::SymbolTable symbols = speech_symbols(vocabulary.words);
  const fst::StdVectorFst acceptor = word_acceptor(phrases.fst, *grammar.words, symbols);
  // Either a section reported as looping or a cycle left in the acceptor means the phrases have no
  // bound, and then no FSG or JSGF is written; passing true makes OpenFst compute the cyclic
  // property when it is not yet known.
  const bool fixed_order =
      phrases.cyclic_sections.empty() && !(acceptor.Properties(fst::kCyclic, true) & fst::kCyclic);
  const std::string name = grammar_name(prefix);
  std::ostringstream fst_bytes, syms_text;
  const std::string fst_name = prefix + kSpeechWordsFstSuffix;
  // The acceptor and symbol table are serialised in memory now, so a write failure stops the run
  // before any file is staged.
  if (!acceptor.Write(fst_bytes, fst::FstWriteOptions(fst_name)))
    return failed(failure, "can't write in:", fst_name);
  symbols.WriteText(syms_text);

  std::vector<SpeechWord> proposed;
  for (const SpeechWord &word : vocabulary.words) {
    if (word.proposed) proposed.push_back(word);
  }
  Json files = Json::object();
  files["dictionary"] = prefix + kSpeechDictionarySuffix;
  files["language_model"] = prefix + kSpeechLanguageModelSuffix;
  // Files not written in this run are null in the report, matching the files removed after the
  // commit.
  files["fsg"] = fixed_order ? Json(prefix + kSpeechFsgSuffix) : Json(nullptr);
  files["jsgf"] = fixed_order ? Json(prefix + kSpeechJsgfSuffix) : Json(nullptr);
  files["word_acceptor"] = fst_name;
  files["word_symbols"] = prefix + kSpeechWordsSymsSuffix;
  files["proposed"] = settings.propose ? Json(prefix + kSpeechProposedSuffix) : Json(nullptr);
  files["report"] = prefix + kSpeechReportSuffix;
  Json missing = Json::array();
  for (const MissingWord &word : vocabulary.missing) {
    // A line of 0 is written as null; "proposed" is added only when a proposal with the same label
    // exists, which needs --propose-pronunciations.
    Json entry = {{"word", word.word}, {"line", word.line == 0 ? Json(nullptr) : Json(word.line)}};
    for (const SpeechWord &speech : proposed) {
      if (speech.label == word.label) entry["proposed"] = speech.pronunciations.front();
    }
    missing.push_back(entry);
  }
  std::vector<std::string> vocabulary_words;
  for (const SpeechWord &word : vocabulary.words) vocabulary_words.push_back(word.word);
  std::vector<std::string> unsaid_words;
  for (const int label : unsaid) unsaid_words.push_back(grammar.words->Find(label));
  // The same JSON text is staged as the report file and returned in report->json.
  Json json = {
      {"prefix", prefix},
      {"grammar", settings.grammar.empty() ? Json(nullptr) : Json(settings.grammar)},
      {"dictionary", settings.dictionary},
      {"phrases", drawn.size()},
      {"phrases_drawn", drawn_count},
      {"phrases_asked", settings.phrases},
      {"phrases_for_words_not_drawn", drawn.size() - drawn_count},
      {"seed", settings.seed},
      {"utterances", utterances.kept},
      {"utterances_left_out", utterances.left_out},
      {"order", settings.order},
      {"vocabulary_size", vocabulary.words.size()},
      {"fixed_order", fixed_order},
      {"sections_with_loops", phrases.cyclic_sections},
      {"word_acceptor_states", acceptor.NumStates()},
      {"missing_words", missing},
      {"number_words_left_out", vocabulary.left_out},
      {"words_in_no_phrase", unsaid_words},
      {"words_of_utterances", utterances.added},
      {"words", vocabulary_words},
      {"files", files},
  };

  // The || chain stops at the first failing stage and then never reaches commit; the FSG and JSGF
  // are staged only for a fixed word order, and the proposals only with --propose-pronunciations.
  StagedFiles staged;
  std::vector<std::string> written;
  if (!stage_text(prefix + kSpeechDictionarySuffix, dictionary_text(vocabulary.words), &staged,
                  &written, failure) ||
      !stage_text(prefix + kSpeechLanguageModelSuffix, arpa, &staged, &written, failure) ||
      (fixed_order && (!stage_text(prefix + kSpeechFsgSuffix, fsg_text(acceptor, symbols, name),
                                   &staged, &written, failure) ||
                       !stage_text(prefix + kSpeechJsgfSuffix, jsgf_text(acceptor, symbols, name),
                                   &staged, &written, failure))) ||
      !stage_text(fst_name, fst_bytes.str(), &staged, &written, failure) ||
      !stage_text(prefix + kSpeechWordsSymsSuffix, syms_text.str(), &staged, &written, failure) ||
      (settings.propose && !stage_text(prefix + kSpeechProposedSuffix, dictionary_text(proposed),
                                       &staged, &written, failure)) ||
      !stage_text(prefix + kSpeechReportSuffix, json.dump(2) + "\n", &staged, &written, failure) ||
      !staged.commit(failure))
    return false;
  // An FSG and a JSGF of an earlier build would not say these phrases, nor
  // would its proposals be this dictionary's.
  if (!fixed_order) {
    // unlink's result is ignored, since a file that was never written is the usual case.
    unlink((prefix + kSpeechFsgSuffix).c_str());
    unlink((prefix + kSpeechJsgfSuffix).c_str());
  }
  if (!settings.propose) unlink((prefix + kSpeechProposedSuffix).c_str());
  // The written names are in staging order.
  report->files = std::move(written);
  report->warnings = std::move(warnings);
  report->json = json.dump(2) + "\n";
  return true;
}

// Resets the command first, so nothing from an earlier call survives into this one.
bool read_speech_command_line(int argc, const char *const *argv, SpeechCommand *command,
                              Failure *failure) {
  *command = SpeechCommand();
  SpeechSettings &settings = command->settings;
  CLI::App app(
      "Writes what a speech recogniser needs to hear a grammar, beside its model: "
      "pronunciations, an n-gram language model trained on phrases the grammar says, "
      "an FSG and a JSGF grammar when its word order is fixed, and a word acceptor.",
      argc > 0 ? argv[0] : kProgram);
  app.footer(
      "Example (after slu_make_model --grammar examples/smart_home.xml -prefix out/smart_home):\n"
      "  slu_speech_resources --prefix out/smart_home --utterances "
      "examples/smart_home.utterances\n");
  // Every option keeps the last value given, e.g. "--order 2 --order 4" gives 4; --utterances
  // overrides this to keep each occurrence.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option("--prefix", settings.prefix,
                 "the prefix of the model (slu_compile, slu_make_model), and of the files written")
      ->type_name("PREFIX")
      ->required();
  app.add_option("--grammar", settings.grammar,
                 "compile the grammar and build its model under the prefix first; missing "
                 "words are then reported with their lines")
      ->type_name("FILE");
  app.add_option("--dictionary", settings.dictionary,
                 "the recogniser's pronunciation dictionary (default " +
                     std::string(kDefaultSpeechDictionary) + ")")
      ->type_name("FILE");
  app.add_option("--utterances", settings.utterances,
                 "utterances to train the language model on too (the words before a tab); "
                 "may be repeated")
      ->type_name("FILE")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--phrases", settings.phrases,
                 "phrases drawn from the grammar (default " + std::to_string(kDefaultPhrases) + ")")
      ->type_name("N")
      ->transform(decimal_in(1, kMostPhrases));
  app.add_option("--order", settings.order,
                 "the language model's order (default " + std::to_string(kDefaultOrder) + ")")
      ->type_name("N")
      ->transform(decimal_in(1, kHighestOrder));
  // 2147483647 is the largest 32-bit int, so any accepted seed fits settings.seed and stays
  // non-negative for the later cast to an unsigned 64-bit value.
  app.add_option("--seed", settings.seed,
                 "the seed of the draw (default " + std::to_string(kDefaultSeed) + ")")
      ->type_name("N")
      ->transform(decimal_in(0, 2147483647));
  app.add_flag("--propose-pronunciations", settings.propose,
               "give the words the dictionary lacks flite's letter-to-sound pronunciations, "
               "also written to <prefix>_speech_proposed.dic for review");
  return parse_gnu_options(app, argc, argv, &command->help, &command->help_text, failure);
}

}  // namespace slu::internal

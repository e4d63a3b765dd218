// slu_speech_resources: what a speech recogniser needs to hear a grammar,
// written beside its model under the same prefix:
//
//   <prefix>_speech.dic         pronunciations of the grammar's words (the
//                               grammar's spelling, the recogniser
//                               dictionary's phones, "word(2)" for the
//                               alternates)
//   <prefix>_speech.lm          an n-gram language model in ARPA format,
//                               trained by IRSTLM on phrases the grammar
//                               generates and the author's utterances
//   <prefix>_speech.fsg         PocketSphinx FSG and JSGF grammar of the
//   <prefix>_speech.jsgf        phrases, when the grammar's word order is
//                               fixed (no section has a loop)
//   <prefix>_speech_words.fst   the phrases' word acceptor and its symbol
//   <prefix>_speech_words.syms  table, for Kaldi-style decoders
//   <prefix>_speech_proposed.dic  with --propose-pronunciations: the
//                               letter-to-sound pronunciations of the words
//                               the dictionary lacks, for review
//   <prefix>_speech.json        what was made
//
// make_speech_resources() runs the stages of speech_parts.h in order and
// writes every file all together or none (staged_files.h); then removes the
// FSG, JSGF and proposals of an earlier build that this one did not write. The program's
// main reads its command line with read_speech_command_line() and calls it.
#ifndef SPEECH_SPEECH_RESOURCES_H
#define SPEECH_SPEECH_RESOURCES_H

#include <string>
#include <vector>

#include "failure.h"

namespace slu::internal {

// The recogniser's dictionary read by default: PocketSphinx's English one.
inline constexpr char kDefaultSpeechDictionary[] =
    "/usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict";
inline constexpr int kDefaultPhrases = 5000;
inline constexpr int kDefaultOrder = 3;
inline constexpr int kDefaultSeed = 1;

// The suffixes of the files, after the prefix.
inline constexpr char kSpeechDictionarySuffix[] = "_speech.dic";
inline constexpr char kSpeechLanguageModelSuffix[] = "_speech.lm";
inline constexpr char kSpeechFsgSuffix[] = "_speech.fsg";
inline constexpr char kSpeechJsgfSuffix[] = "_speech.jsgf";
inline constexpr char kSpeechWordsFstSuffix[] = "_speech_words.fst";
inline constexpr char kSpeechWordsSymsSuffix[] = "_speech_words.syms";
inline constexpr char kSpeechProposedSuffix[] = "_speech_proposed.dic";
inline constexpr char kSpeechReportSuffix[] = "_speech.json";

struct SpeechSettings {
  std::string prefix;
  // A grammar to compile and build the models of first (empty: the files
  // of slu_compile and slu_make_model under the prefix are read).
  std::string grammar;
  std::string dictionary = kDefaultSpeechDictionary;
  // Files of utterances (the words, then a tab and what follows, or the
  // words alone; lines that begin with '#' are comments).
  std::vector<std::string> utterances;
  int phrases = kDefaultPhrases;  // phrases drawn from the grammar
  int order = kDefaultOrder;      // of the language model
  int seed = kDefaultSeed;        // of the draw
  bool propose = false;           // letter-to-sound for the missing words
};

// What was made, as the report file says it.
struct SpeechReport {
  std::vector<std::string> files;     // written, in the order written
  std::vector<std::string> warnings;  // one line each, for stderr
  std::string json;                   // the report file's text
};

// Builds the models from the grammar when one is given, then the speech
// resources, and writes them. Returns false, with no file of the set
// written, with
//   the model builder's failure (make_model.h);
//   "can't open:" and the dictionary, an utterance file or the grammar;
//   "bad format in:" and the dictionary when a line has a word and no
//     phone;
//   "not in the dictionary <dictionary>:" and the missing words, each
//     followed by "(<grammar>:<line>)" when its line is known, unless
//     settings.propose;
//   "no phrase in the grammar of:" and the prefix when no section says a
//     word;
//   "can't propose a pronunciation for:" and a word whose letter-to-sound
//     phones are not the dictionary's;
//   "can't run:" and a program (t2p, tlm) that can't be started or fails;
//   "can't write in:" and a file.
bool make_speech_resources(const SpeechSettings &settings, SpeechReport *report, Failure *failure);

// ---- Command line ----------------------------------------------------------------

struct SpeechCommand {
  SpeechSettings settings;
  bool help = false;  // print help_text on stdout and end with success
  std::string help_text;
};

// Reads the command line (CLI11, GNU-style long options). Returns false with
// CLI11's complaint and "(see --help)".
bool read_speech_command_line(int argc, const char *const *argv, SpeechCommand *command,
                              Failure *failure);

}  // namespace slu::internal

#endif  // SPEECH_SPEECH_RESOURCES_H

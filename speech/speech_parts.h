// The stages of slu_speech_resources, each on data in memory, for
// make_speech_resources() and the tests:
//   1. the vocabulary: every word of the grammar's word table looked up in
//      the recogniser's dictionary (Dictionary, speech_vocabulary()), the
//      grammar lines of the missing ones (grammar_word_lines()), and
//      proposals from the letter-to-sound tool (t2p_phones());
//   2. the phrases: an acceptor of what each section says
//      (phrase_acceptor()), paths drawn from it with OpenFst's RandGen
//      (random_phrases()), one phrase more for each word the draw missed
//      (cover_words()), and the author's utterances (read_utterances());
//   3. the language model, trained by IRSTLM's tlm (train_language_model());
//   4. the word acceptor (word_acceptor()) and, when it has no cycle, the
//      FSG and JSGF texts written from it.
#ifndef SPEECH_SPEECH_PARTS_H
#define SPEECH_SPEECH_PARTS_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fst/symbol-table.h>
#include <fst/vector-fst.h>

#include "failure.h"
#include "make_model.h"

namespace slu::internal {

// ---- The recogniser's dictionary ---------------------------------------------------

// A pronunciation dictionary in CMU's format: a line per pronunciation, the
// word (lower case; "word(2)", "word(3)" for its alternates), then its
// phones, separated by blanks, then maybe a comment from a "#" field on.
class Dictionary {
 public:
  // Reads the file at path. Returns false with "can't open:" and the path,
  // or "bad format in:" and the path when a line has a word and no phone.
  bool read(const std::string &path, Failure *failure);
  // The same from a text.
  bool parse(std::string_view text, const std::string &name, Failure *failure);

  // The pronunciations of word looked up lower-cased (lower_case()), the
  // first line's first; null when the dictionary has none. Points into the
  // dictionary.
  const std::vector<std::string> *find(const std::string &word) const;

  // Every phone that a pronunciation uses.
  const std::set<std::string> &phones() const { return phones_; }

 private:
  std::map<std::string, std::vector<std::string>> entries_;
  std::set<std::string> phones_;
};

// The word with its letters in lower case (Unicode's simple lower case of
// each character of UTF-8 text; bytes that are not UTF-8 kept).
std::string lower_case(std::string_view word);

// ---- Vocabulary ------------------------------------------------------------------

struct SpeechWord {
  std::string word;  // the grammar's spelling
  int label = 0;     // in the grammar's word table (0 for a word of utterances only)
  std::vector<std::string> pronunciations;
  bool proposed = false;  // from the letter-to-sound tool
};

struct MissingWord {
  std::string word;
  int label = 0;  // in the grammar's word table
  int line = 0;   // the first grammar line that says it (0: unknown)
};

struct Vocabulary {
  std::vector<SpeechWord> words;     // in the word table's order
  std::vector<MissingWord> missing;  // the grammar's words the dictionary lacks
  // Words of number forms that the compiler adds for "$number", that the
  // grammar's text does not say, and that the dictionary lacks (digits) or
  // that belong to the other language's forms (French forms with an
  // English dictionary): the number forms with them are left out.
  std::vector<std::string> left_out;
  std::set<int> left_out_labels;
};

// Whether word is a word of the number forms the compiler writes for a
// number slot (number_words.h): digits, or a word of an English or French
// form of a number.
bool is_number_word(const std::string &word);

// For each word of the grammar's elements (a section's start and end
// words, a keyword's content, a list item's content; pattern marks and
// "$" references left out), the first line (from 1) that says it.
std::map<std::string, int> grammar_word_lines(std::string_view grammar);

// Looks up every word of the table (from kFirstGrammarLabel up) in the
// dictionary. The number forms kept are those of the language (English or
// French) of which the dictionary has the larger share of number words. A
// number word (is_number_word()) that lines does not hold is left out when
// the dictionary lacks it or it is a word of the other language's forms
// only; any other word the dictionary lacks is missing (with its line from
// lines, 0 when lines does not hold it). lines may be empty.
Vocabulary speech_vocabulary(const fst::SymbolTable &words, const Dictionary &dictionary,
                             const std::map<std::string, int> &lines);

// The phones of the output of flite's t2p ("pau hh ax l ow1 pau") in the
// dictionary's phone set: pauses dropped, stress digits dropped, upper
// case, "ax" as "AH" and "axr" as "ER". Returns false when the output has
// no phone or a phone the set does not have.
bool t2p_phones(std::string_view t2p_output, const std::set<std::string> &phones,
                std::string *pronunciation);

// ---- Phrases ---------------------------------------------------------------------

// How often each form of phrase is drawn, per section.
inline constexpr double kWalkShare = 0.8;          // keywords, after the start words or not
inline constexpr double kStartAloneShare = 0.1;    // the start words alone
inline constexpr double kEndAloneShare = 0.1;      // the end words alone
inline constexpr double kEndAfterWalkShare = 0.3;  // the end words after a walk
// A keyword of a strict sequence left out (where the grammar lets a joker
// stand for it), against 1 for each word that goes on from there.
inline constexpr double kKeywordLeftOutShare = 0.2;
// The longest path drawn, in arcs; a longer one is dropped.
inline constexpr int kLongestPhrase = 80;

struct PhraseAcceptor {
  // Input labels of the grammar's word table; output labels equal to them.
  // From its start state, an epsilon arc per section and form, whose weight
  // is the form's share as a cost (-log of the probability); every other
  // arc and final weight is free but a keyword left out's, so that a draw
  // is uniform among the other arcs of a state.
  fst::StdVectorFst fst;
  // The numbers of the sections whose phrases have a cycle (a variable or
  // repeated sequence).
  std::vector<int> cyclic_sections;
};

// What a section says, for each section with a transducer: its start words
// then a walk of its transducer, or a walk from any of its keywords; either
// followed or not by its end words; its start words alone and its end words
// alone. A walk may stop at the end of any keyword, and may leave out a
// keyword of a strict sequence where a joker may stand for it (the joker
// says no word). The arcs that leave a keyword's inner word out (epsilon
// with a cost) and the arcs of left-out words are not taken.
PhraseAcceptor phrase_acceptor(const CompiledGrammar &grammar, const std::set<int> &left_out);

// count paths drawn with fst::RandGen (a selector on the weights as
// negative log probabilities, seeded with seed), each as its word labels;
// paths longer than kLongestPhrase arcs, and empty ones, are dropped.
std::vector<std::vector<int>> random_phrases(const fst::StdVectorFst &acceptor, int count,
                                             std::uint64_t seed);

// For each label of labels that no phrase has, adds the shortest phrase of
// the acceptor that has it (none when the acceptor has no such phrase).
// Returns the labels that no phrase has afterwards.
std::set<int> cover_words(const fst::StdVectorFst &acceptor, const std::set<int> &labels,
                          std::vector<std::vector<int>> *phrases);

// The word strings (the first column, before a tab) of an utterance file:
// blank lines and lines that begin with '#' left out. Returns false with
// "can't open:" and the path.
bool read_utterances(const std::string &path, std::vector<std::string> *utterances,
                     Failure *failure);

struct UtteranceWords {
  int kept = 0;                    // utterances added
  int left_out = 0;                // utterances with a word of neither
  std::vector<std::string> added;  // words added to the vocabulary, in order
};

// Adds each utterance to sentences as its words, each in the vocabulary's
// spelling when the vocabulary has it (as written, else lower-cased). A word
// it lacks but the dictionary has joins the vocabulary, lower-cased, with
// its pronunciations (label 0); an utterance with a word of neither is left
// out.
UtteranceWords add_utterances(const std::vector<std::string> &utterances,
                              const Dictionary &dictionary, Vocabulary *vocabulary,
                              std::vector<std::vector<std::string>> *sentences);

// ---- Language model --------------------------------------------------------------

// The training text of IRSTLM: each sentence between "<s>" and "</s>", a
// line each.
std::string training_text(const std::vector<std::vector<std::string>> &sentences);

// Trains an n-gram model of the order with IRSTLM's tlm (Witten-Bell
// smoothing, no n-gram pruned) in a private temporary folder, and returns
// the ARPA text. tlm is looked for in $IRSTLM/bin, else /usr/lib/irstlm/bin.
// Returns false with "can't run:" and tlm's path when it can't be started,
// fails, or writes no model.
bool train_language_model(const std::vector<std::vector<std::string>> &sentences, int order,
                          std::string *arpa, Failure *failure);

// ---- Word acceptor, FSG and JSGF ---------------------------------------------------

// The speech symbol table: "<eps>" 0, then the words in the order given.
fst::SymbolTable speech_symbols(const std::vector<SpeechWord> &words);

// The phrases of the acceptor as an acceptor of the speech symbols
// (grammar labels mapped by their text), epsilons removed, determinized and
// minimized, with at each state every arc and the final weight equally
// likely (the costs -log(1/n)).
fst::StdVectorFst word_acceptor(const fst::StdVectorFst &phrases,
                                const fst::SymbolTable &grammar_words,
                                const fst::SymbolTable &speech_words);

// PocketSphinx's FSG text of an acceptor with a start state: FSG_BEGIN
// <name>, NUM_STATES (one more than the acceptor's: the one final state),
// START_STATE, FINAL_STATE, then a TRANSITION line per arc with its
// probability (exp of minus its cost) and word, and a null transition from
// each final state to the final one; FSG_END.
std::string fsg_text(const fst::StdVectorFst &acceptor, const fst::SymbolTable &symbols,
                     const std::string &name);

// A JSGF grammar of an acyclic acceptor: "#JSGF V1.0;", "grammar <name>;",
// a rule per state "<sN> = word <sM> | ... | <NULL>;" and "public <s> =
// <s[start]>;". Words with characters that JSGF reserves are quoted.
std::string jsgf_text(const fst::StdVectorFst &acceptor, const fst::SymbolTable &symbols,
                      const std::string &name);

// The dictionary file of the words: for each word, sorted, a line per
// pronunciation "word PHONES", the alternates "word(2) PHONES".
std::string dictionary_text(const std::vector<SpeechWord> &words);

// ---- Programs ----------------------------------------------------------------------

// Runs the program (looked up in PATH when it has no '/') with the
// arguments, no shell, its standard output and error into the files, and
// waits for it. Returns false with "can't run:" and the program when it
// can't be started or does not end with status 0.
bool run_program(const std::vector<std::string> &argv, const std::string &out,
                 const std::string &err, Failure *failure);

}  // namespace slu::internal

#endif  // SPEECH_SPEECH_PARTS_H

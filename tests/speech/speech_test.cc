// The stages of slu_speech_resources in process: the dictionary and the
// vocabulary, the grammar lines of missing words, the letter-to-sound
// phones, the phrases (every one understood whole by the embedding library),
// and the FSG and JSGF texts of a fixed-order grammar.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fst/arc-map.h>
#include <fst/compose.h>
#include <fst/shortest-distance.h>
#include <gtest/gtest.h>

#include "make_model.h"
#include "slu/understand.h"
#include "speech_parts.h"
#include "test_support.h"
#include "text_scan.h"

namespace {

using test_support::lines_of;
using test_support::ScratchDir;

const char kDictionary[] =
    "hey HH EY\n"
    "house HH AW S\n"
    "house(2) HH AW Z # a comment\n"
    "the DH AH\n"
    "the(2) DH IY\n"
    "one W AH N\n"
    "one(2) HH W AH N\n"
    "two T UW\n"
    "three TH R IY\n"
    "vingt V IH N T\n"
    "\n";

// The words in this dictionary are "hey", "house", "the", "one", "two", "three" and "vingt", so
// "caffe" is absent. A "(2)" suffix marks a second pronunciation, and the text after "#" has to be
// dropped, because house(2) is expected to come back as "HH AW Z".
TEST(Dictionary, LooksUpLowerCasedWithAlternatesInOrder) {
  slu::internal::Dictionary dictionary;
  slu::internal::Failure failure;
  // parse returns false and fills the Failure when the text is bad; here the shared dictionary
  // must parse.
  ASSERT_TRUE(dictionary.parse(kDictionary, "test.dict", &failure));
  // Each case gives a word as it is looked up and what find should return: the plain entry first,
  // then its "(2)" alternate.
  const struct {
    const char *word;
    std::vector<std::string> pronunciations;  // empty: not found
  } cases[] = {
      {"the", {"DH AH", "DH IY"}},
      {"The", {"DH AH", "DH IY"}},
      {"HOUSE", {"HH AW S", "HH AW Z"}},
      {"one", {"W AH N", "HH W AH N"}},
      {"house(2)", {}},
      {"caffe", {}},
  };
  // Lookup ignores case, so "The" and "HOUSE" reach the lower-case entries. The "(2)" marker
  // belongs to the entry and is not a key, so "house(2)" itself is not found.
  for (const auto &c : cases) {
    // find gives a pointer to the stored pronunciations, or null when the word is absent.
    const std::vector<std::string> *found = dictionary.find(c.word);
    if (c.pronunciations.empty()) {
      EXPECT_EQ(found, nullptr) << c.word;
    } else {
      ASSERT_NE(found, nullptr) << c.word;
      EXPECT_EQ(*found, c.pronunciations) << c.word;
    }
  }
  // phones() is the union over every pronunciation, alternates included: Z comes only from
  // house(2).
  EXPECT_EQ(dictionary.phones(),
            (std::set<std::string>{"AH", "AW", "DH", "EY", "HH", "IH", "IY", "N", "R", "S", "T",
                                   "TH", "UW", "V", "W", "Z"}));

  // A line with a word and no phones ("house") makes the whole parse fail. The failure carries a
  // fixed message and the file name that was passed in.
  EXPECT_FALSE(dictionary.parse("hey HH EY\nhouse\n", "bad.dict", &failure));
  EXPECT_EQ(failure.message, "bad format in:");
  EXPECT_EQ(failure.detail, "bad.dict");
}

TEST(Vocabulary, KeepsTheGrammarsSpellingLeavesOutForeignNumbersReportsTheRest) {
  slu::internal::Dictionary dictionary;
  slu::internal::Failure failure;
  ASSERT_TRUE(dictionary.parse(kDictionary, "test.dict", &failure));
  // Labels follow the order of insertion: <epsilon> 0, <joker> 1, Hey 2, house 3, caffe 4, 23 5,
  // vingt 6, one 7, soixante 8, Latte 9. The labels expected below are these.
  fst::SymbolTable words;
  for (const char *word :
       {"<epsilon>", "<joker>", "Hey", "house", "caffe", "23", "vingt", "one", "soixante", "Latte"})
    words.AddSymbol(word);
  // "Latte" is said on line 4 of the grammar, and so is "soixante": a number
  // word that the grammar says is its own word.
  const std::map<std::string, int> lines = {{"caffe", 3}, {"Latte", 4}, {"soixante", 4}};
  // Each word lands in one of three lists. It is kept when the dictionary has it, looked up
  // without case. It is left out when it is a number word the grammar does not name. It is missing
  // otherwise, and lines supplies the line number for it.
  const slu::internal::Vocabulary vocabulary =
      slu::internal::speech_vocabulary(words, dictionary, lines);

  std::vector<std::string> kept;
  for (const slu::internal::SpeechWord &word : vocabulary.words) kept.push_back(word.word);
  // Kept words come in label order and keep the grammar's spelling, "Hey" and not the dictionary's
  // "hey".
  EXPECT_EQ(kept, (std::vector<std::string>{"Hey", "house", "one"}));
  EXPECT_EQ(vocabulary.words[0].pronunciations, (std::vector<std::string>{"HH EY"}));
  // "vingt" is in the dictionary, but the dictionary knows English numbers
  // better than French ones.
  EXPECT_EQ(vocabulary.left_out, (std::vector<std::string>{"23", "vingt"}));
  // left_out_labels holds the labels of the left-out words: 5 for "23" and 6 for "vingt".
  EXPECT_EQ(vocabulary.left_out_labels, (std::set<int>{5, 6}));
  ASSERT_EQ(vocabulary.missing.size(), 3u);
  // "soixante" is a number word, but because lines names it, it is reported as missing with label
  // 8 rather than left out.
  const struct {
    const char *word;
    int label, line;
  } missing[] = {{"caffe", 4, 3}, {"soixante", 8, 4}, {"Latte", 9, 4}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(vocabulary.missing[i].word, missing[i].word);
    EXPECT_EQ(vocabulary.missing[i].label, missing[i].label);
    EXPECT_EQ(vocabulary.missing[i].line, missing[i].line);
  }
}

TEST(Vocabulary, GrammarLinesOfElementWords) {
  const char grammar[] =
      "<grammar patterns=\"oui\">\n"                               // 1
      "<!-- hey there: a comment says no word -->\n"               // 2
      "<list name=\"room\">\n"                                     // 3
      "  <item value=\"kitchen\">kitchen | cooking area</item>\n"  // 4
      "</list>\n"                                                  // 5
      "<section id=\"1\" action_start=\"a\" start=\"hey house\" action_end=\"b\" "
      "end=\"thanks house\">\n"            // 6
      "  <sequence ordre=\"variable\">\n"  // 7
      "    <keyword action=\"on\">(turn | switch) on [the] $room lights to "
      "$number(0..100)</keyword>\n"                         // 8
      "    <keyword action=\"off\">switch off</keyword>\n"  // 9
      "  </sequence>\n"
      "</section>\n";
  const std::map<std::string, int> expected = {
      {"kitchen", 4}, {"cooking", 4}, {"area", 4},   {"hey", 6}, {"house", 6},
      {"thanks", 6},  {"turn", 8},    {"switch", 8}, {"on", 8},  {"the", 8},
      {"lights", 8},  {"to", 8},      {"0..100", 8}, {"off", 9}};
  EXPECT_EQ(slu::internal::grammar_word_lines(grammar), expected);
}

// These number words cover digit strings and English and French words, hyphenated compounds and
// "and" included; "2b" mixes a digit and a letter and is refused.
TEST(Vocabulary, NumberWords) {
  for (const char *word : {"0", "2024", "twenty-one", "hundred", "and", "vingts", "soixante-dix"})
    EXPECT_TRUE(slu::internal::is_number_word(word)) << word;
  for (const char *word : {"", "house", "2b", "percent"})
    EXPECT_FALSE(slu::internal::is_number_word(word)) << word;
}

// The cases show the conversion. "pau" markers and the trailing newline are dropped, and phones
// are upper-cased with their stress digit removed (ae1 to AE). ax becomes AH and axr becomes ER.
// The result is accepted only if every phone is in the set.
TEST(Vocabulary, LetterToSoundPhonesInTheDictionarysSet) {
  const std::set<std::string> phones = {"AE", "AH", "EH", "ER", "F", "HH", "K", "L", "OW", "T"};
  const struct {
    const char *output;
    const char *pronunciation;  // null: refused
  } cases[] = {
      {"pau k ae1 f pau \n", "K AE F"},
      {"pau hh ax l ow1 pau", "HH AH L OW"},
      {"pau l eh1 t axr pau", "L EH T ER"},
      {"pau zh ae1 k pau", nullptr},  // ZH is not a phone of the set
      {"pau pau", nullptr},
      {"", nullptr},
  };
  for (const auto &c : cases) {
    // A refused output must leave the string untouched, which this sentinel checks.
    std::string pronunciation = "unchanged";
    EXPECT_EQ(slu::internal::t2p_phones(c.output, phones, &pronunciation),
              c.pronunciation != nullptr)
        << c.output;
    EXPECT_EQ(pronunciation, c.pronunciation ? c.pronunciation : "unchanged") << c.output;
  }
}

// Only word and pronunciations reach the text, and an alternate is written with "(2)" as in the
// input. The order is by byte: "Hey" comes before "caffe" because 'H' is 72 and 'c' is 99.
TEST(Vocabulary, DictionaryTextSortedWithAlternates) {
  const std::vector<slu::internal::SpeechWord> words = {
      {"the", 3, {"DH AH", "DH IY"}, false},
      {"Hey", 2, {"HH EY"}, false},
      {"caffe", 4, {"K AE F"}, true},
  };
  EXPECT_EQ(slu::internal::dictionary_text(words),
            "Hey HH EY\n"
            "caffe K AE F\n"
            "the DH AH\n"
            "the(2) DH IY\n");
}

// The models of a grammar under a scratch folder.
struct BuiltGrammar {
  // dir is declared before prefix, so it is built first, which the initializer of prefix needs.
  ScratchDir dir;
  std::string prefix;
  slu::internal::CompiledGrammar grammar;

  // Models are written under "<scratch>/g" and then read back from that same prefix.
  explicit BuiltGrammar(const std::string &path) : prefix(dir / "g") {
    slu::internal::Failure failure;
    slu::internal::WrittenModels written;
    // A failure here is recorded without stopping construction, and the test then goes on with
    // whatever grammar was read.
    EXPECT_TRUE(slu::internal::make_models_from_grammar(path, prefix, &written, &failure))
        << failure.message << " " << failure.detail;
    EXPECT_TRUE(slu::internal::read_compiled_grammar(prefix, &grammar, &failure))
        << failure.message << " " << failure.detail;
  }
};

// Every phrase drawn from a grammar is understood whole: the best analysis
// has an action, and every word of the phrase stands for one of its actions
// (none absorbed as an unknown or filler word).
class PhrasesUnderstood : public ::testing::TestWithParam<const char *> {};

TEST_P(PhrasesUnderstood, EveryPhraseGivesACompleteIntent) {
  BuiltGrammar built(GetParam());
  // The second argument is a set of labels to leave out of the acceptor; an empty set lets every
  // word be drawn.
  const slu::internal::PhraseAcceptor phrases = slu::internal::phrase_acceptor(built.grammar, {});
  // Draws 300 phrases with seed 7; the test tolerates up to 10 fewer.
  const std::vector<std::vector<int>> drawn = slu::internal::random_phrases(phrases.fst, 300, 7);
  ASSERT_GE(drawn.size(), 290u);
  slu::LoadError error;
  // Loads the models just written under the prefix, with default options.
  const auto understander =
      slu::Understander::load(slu::ModelFiles::from_prefix(built.prefix), {}, &error);
  ASSERT_TRUE(understander) << error.message << " " << error.detail;
  std::set<std::string> distinct;
  for (const std::vector<int> &phrase : drawn) {
    std::vector<std::string> words;
    for (const int label : phrase) words.push_back(built.grammar.words->Find(label));
    const std::string text = slu::internal::join_words(words, " ");
    distinct.insert(text);
    const slu::Understanding understanding = understander->understand(words);
    ASSERT_FALSE(understanding.analyses.empty()) << text;
    // Sums the words covered by the actions of the best analysis; a total equal to the phrase
    // length means every word is covered by an action.
    std::size_t explained = 0;
    for (const slu::Action &action : understanding.analyses[0].actions) {
      EXPECT_NE(action.kind, slu::ActionKind::kUnknown) << text;
      explained += action.words.size();
    }
    EXPECT_EQ(explained, words.size()) << text;
  }
  // A draw, not one phrase again and again.
  EXPECT_GT(distinct.size(), 50u);
}

// The examples, and the grammar of every kind of sequence that the tests of
// several components share.
INSTANTIATE_TEST_SUITE_P(Grammars, PhrasesUnderstood,
                         ::testing::Values(EXAMPLES_DIR "/smart_home.xml",
                                           EXAMPLES_DIR "/coffee_shop.xml",
                                           EXAMPLES_DIR "/pizzeria.xml", TWO_SECTIONS_GRAMMAR));

TEST(Phrases, SameSeedSamePhrasesAndLeftOutWordsNeverDrawn) {
  BuiltGrammar built(std::string(EXAMPLES_DIR) + "/smart_home.xml");
  std::set<int> digits;
  // Collects the labels of words made only of digits, such as "100".
  for (const auto &symbol : *built.grammar.words) {
    const std::string &word = symbol.Symbol();
    if (word.find_first_not_of("0123456789") == std::string::npos)
      digits.insert(static_cast<int>(symbol.Label()));
  }
  ASSERT_FALSE(digits.empty());
  const slu::internal::PhraseAcceptor phrases =
      slu::internal::phrase_acceptor(built.grammar, digits);
  // The sections whose sequences have a variable order make the acceptor cyclic; in smart_home
  // they are 1, 2 and 4.
  EXPECT_EQ(phrases.cyclic_sections, (std::vector<int>{1, 2, 4}));  // the variable sequences
  // The same seed must give the same 500 phrases, and another seed different ones.
  const auto first = slu::internal::random_phrases(phrases.fst, 500, 3);
  EXPECT_EQ(first, slu::internal::random_phrases(phrases.fst, 500, 3));
  EXPECT_NE(first, slu::internal::random_phrases(phrases.fst, 500, 4));
  // No drawn phrase may contain a left-out label.
  for (const std::vector<int> &phrase : first) {
    for (const int label : phrase) ASSERT_EQ(digits.count(label), 0u) << label;
  }
}

TEST(Phrases, WordsNotDrawnGetTheirShortestPhrase) {
  BuiltGrammar built(std::string(EXAMPLES_DIR) + "/smart_home.xml");
  const slu::internal::PhraseAcceptor phrases = slu::internal::phrase_acceptor(built.grammar, {});
  const int pasta = static_cast<int>(built.grammar.words->Find("pasta"));
  const int ninety = static_cast<int>(built.grammar.words->Find("ninety"));
  const int digits = static_cast<int>(built.grammar.words->Find("100"));
  std::vector<std::vector<int>> drawn;  // nothing drawn
  // For each given word that no phrase in drawn says, cover_words appends a shortest phrase that
  // says it. It returns the words that no phrase can say.
  const std::set<int> unsaid = slu::internal::cover_words(phrases.fst, {pasta, ninety}, &drawn);
  EXPECT_TRUE(unsaid.empty());
  ASSERT_EQ(drawn.size(), 2u);
  auto text = [&](const std::vector<int> &phrase) {
    std::vector<std::string> words;
    for (const int label : phrase) words.push_back(built.grammar.words->Find(label));
    return slu::internal::join_words(words, " ");
  };
  // A keyword alone, the fewest words that say the word, in label order
  // ("ninety" before "pasta"); the timer's minutes are the one keyword whose
  // numbers reach ninety.
  EXPECT_EQ(text(drawn[0]), "for ninety minutes");
  // Two phrases of the same length say "pasta", and either one may be chosen.
  EXPECT_TRUE(text(drawn[1]) == "called pasta" || text(drawn[1]) == "named pasta")
      << text(drawn[1]);
  // A word already drawn adds nothing; a left-out word can't be said.
  const slu::internal::PhraseAcceptor without =
      slu::internal::phrase_acceptor(built.grammar, {digits});
  // "pasta" is already in drawn, so it adds nothing. "100" is left out of this acceptor, so it
  // comes back unsaid, and drawn stays at two phrases.
  EXPECT_EQ(slu::internal::cover_words(without.fst, {pasta, digits}, &drawn),
            (std::set<int>{digits}));
  EXPECT_EQ(drawn.size(), 2u);
}

TEST(Phrases, UtteranceFilesFirstColumn) {
  ScratchDir dir;
  // Only the first tab column is kept, with runs of blanks collapsed ("house  turn" becomes "house
  // turn"). Lines that are comments, are empty, or have an empty first column are skipped, and the
  // last line needs no newline.
  test_support::write_file(dir / "u.txt",
                           "# a comment\n"
                           "hey house  turn on\tlights\tlights_on\n"
                           "\n"
                           "\t(nothing)\n"
                           "thanks house");
  std::vector<std::string> utterances;
  slu::internal::Failure failure;
  ASSERT_TRUE(slu::internal::read_utterances(dir / "u.txt", &utterances, &failure));
  EXPECT_EQ(utterances, (std::vector<std::string>{"hey house turn on", "thanks house"}));
  EXPECT_FALSE(slu::internal::read_utterances(dir / "none.txt", &utterances, &failure));
  EXPECT_EQ(failure.message, "can't open:");
}

TEST(LanguageModel, TrainedByTlmOrItsFailure) {
  const std::vector<std::vector<std::string>> sentences = {{"hey", "house"}, {"hey", "there"}};
  // Each sentence is wrapped in <s> and </s> and put on a line of its own.
  EXPECT_EQ(slu::internal::training_text(sentences), "<s> hey house </s>\n<s> hey there </s>\n");
  std::string arpa;
  slu::internal::Failure failure;
  // Order 2 gives ARPA text with a 2-gram section and no 3-gram section. The search for "\t"
  // followed by "hey there" finds that bigram's line.
  ASSERT_TRUE(slu::internal::train_language_model(sentences, 2, &arpa, &failure)) << failure.detail;
  EXPECT_NE(arpa.find("\\data\\"), std::string::npos);
  EXPECT_NE(arpa.find("\\2-grams:"), std::string::npos);
  EXPECT_EQ(arpa.find("\\3-grams:"), std::string::npos);
  EXPECT_NE(arpa.find("\they there"), std::string::npos);

  // The tool is run from $IRSTLM/bin/tlm, as the failure detail shows. The variable is saved and
  // restored so that later tests see the environment as it was.
  const char *home = std::getenv("IRSTLM");
  const std::string saved = home ? home : "";
  setenv("IRSTLM", "/nonexistent", 1);
  EXPECT_FALSE(slu::internal::train_language_model(sentences, 2, &arpa, &failure));
  if (home) {
    setenv("IRSTLM", saved.c_str(), 1);
  } else {
    unsetenv("IRSTLM");
  }
  EXPECT_EQ(failure.message, "can't run:");
  EXPECT_EQ(failure.detail, "/nonexistent/bin/tlm");
}

TEST(Phrases, UtterancesInTheVocabularysSpellingWithTheDictionarysWordsAdded) {
  slu::internal::Dictionary dictionary;
  slu::internal::Failure failure;
  ASSERT_TRUE(dictionary.parse(kDictionary, "test.dict", &failure));
  slu::internal::Vocabulary vocabulary;
  // The vocabulary starts with "Hey" and "house" only.
  vocabulary.words = {{"Hey", 2, {"HH EY"}, false}, {"house", 3, {"HH AW S"}, false}};
  std::vector<std::vector<std::string>> sentences = {{"house"}};
  // Utterance words are matched to the vocabulary without case and rewritten in its spelling ("hey
  // HOUSE" becomes "Hey house"). Dictionary words not yet in the vocabulary are added in the order
  // first seen. The utterance holding the number "30" is counted as left out and not appended to
  // sentences.
  const slu::internal::UtteranceWords utterances = slu::internal::add_utterances(
      {"hey HOUSE", "The house", "hey house 30", "the one house", "Hey"}, dictionary, &vocabulary,
      &sentences);
  EXPECT_EQ(utterances.kept, 4);
  EXPECT_EQ(utterances.left_out, 1);  // "30"
  EXPECT_EQ(utterances.added, (std::vector<std::string>{"the", "one"}));
  EXPECT_EQ(sentences,
            (std::vector<std::vector<std::string>>{
                {"house"}, {"Hey", "house"}, {"the", "house"}, {"the", "one", "house"}, {"Hey"}}));
  ASSERT_EQ(vocabulary.words.size(), 4u);
  EXPECT_EQ(vocabulary.words[2].word, "the");
  // Added words get label 0 and every pronunciation the dictionary has, alternates included.
  EXPECT_EQ(vocabulary.words[2].label, 0);
  EXPECT_EQ(vocabulary.words[2].pronunciations, (std::vector<std::string>{"DH AH", "DH IY"}));
}

// The phrases of the fixed-order fixture as FSG, JSGF and word acceptor.
TEST(RecogniserGrammars, FixedOrderFixture) {
  BuiltGrammar built(FIXTURE_DIR "/fixed_order.xml");
  const slu::internal::PhraseAcceptor phrases = slu::internal::phrase_acceptor(built.grammar, {});
  // Fixed order means no cyclic section.
  EXPECT_TRUE(phrases.cyclic_sections.empty());
  std::vector<slu::internal::SpeechWord> words;
  // Labels below 2 are skipped. Each other word gets the placeholder pronunciation "AH", which
  // none of the checks here reads.
  for (const auto &symbol : *built.grammar.words) {
    if (symbol.Label() >= 2)
      words.push_back({symbol.Symbol(), static_cast<int>(symbol.Label()), {"AH"}, false});
  }
  const fst::SymbolTable symbols = slu::internal::speech_symbols(words);
  // Relabels the phrase acceptor from grammar labels to the labels of the recogniser's symbol
  // table.
  const fst::StdVectorFst acceptor =
      slu::internal::word_acceptor(phrases.fst, *built.grammar.words, symbols);
  // The acceptor must be acyclic and input-deterministic.
  ASSERT_FALSE(acceptor.Properties(fst::kCyclic, true) & fst::kCyclic);
  EXPECT_TRUE(acceptor.Properties(fst::kIDeterministic, true) & fst::kIDeterministic);

  // Every phrase drawn is accepted, and the weights make a distribution.
  for (const std::vector<int> &phrase : slu::internal::random_phrases(phrases.fst, 100, 1)) {
    // Builds a straight-line acceptor with one arc per word. It relies on AddState returning
    // consecutive ids, so next - 1 is the previous state.
    fst::StdVectorFst line;
    line.SetStart(line.AddState());
    for (const int label : phrase) {
      const auto next = line.AddState();
      const auto speech = symbols.Find(built.grammar.words->Find(label));
      line.AddArc(next - 1, fst::StdArc(speech, speech, 0, next));
    }
    line.SetFinal(line.NumStates() - 1, 0);
    fst::StdVectorFst accepted;
    fst::Compose(line, acceptor, &accepted);
    EXPECT_GT(accepted.NumStates(), 0) << "phrase not accepted";
  }
  // The sum over every path of exp(-cost): 1 for a stochastic acceptor.
  fst::VectorFst<fst::LogArc> log_acceptor;
  // In the log semiring, ShortestDistance of the whole FST sums every accepting path, so
  // exp(-value) is the total probability.
  fst::ArcMap(acceptor, &log_acceptor, fst::StdToLogMapper());
  EXPECT_NEAR(std::exp(-fst::ShortestDistance(log_acceptor).Value()), 1.0, 1e-4);

  // FSG: one more state than the acceptor (the final one), and the
  // probabilities out of each state add up to 1.
  const std::vector<std::string> fsg =
      lines_of(slu::internal::fsg_text(acceptor, symbols, "robot"));
  ASSERT_GE(fsg.size(), 5u);
  EXPECT_EQ(fsg[0], "FSG_BEGIN robot");
  // The FSG keeps the acceptor's state numbers, 0 to N-1, and adds the final state N.
  EXPECT_EQ(fsg[1], "NUM_STATES " + std::to_string(acceptor.NumStates() + 1));
  EXPECT_EQ(fsg[2], "START_STATE " + std::to_string(acceptor.Start()));
  EXPECT_EQ(fsg[3], "FINAL_STATE " + std::to_string(acceptor.NumStates()));
  EXPECT_EQ(fsg.back(), "FSG_END");
  std::map<int, double> out_of;
  std::size_t transitions = 0;
  // The lines between the header and FSG_END are "TRANSITION from to probability", optionally
  // followed by a word; a line without a word has 4 fields.
  for (std::size_t i = 4; i + 1 < fsg.size(); ++i) {
    const std::vector<std::string> fields = slu::internal::split_words(fsg[i], " ");
    ASSERT_TRUE(fields.size() == 4 || fields.size() == 5) << fsg[i];
    ASSERT_EQ(fields[0], "TRANSITION");
    out_of[std::stoi(fields[1])] += std::stod(fields[3]);
    if (fields.size() == 5) {
      EXPECT_NE(symbols.Find(fields[4]), fst::kNoSymbol) << fsg[i];
    }
    ++transitions;
  }
  // There must be more transitions than the acceptor has states minus one.
  EXPECT_GT(transitions, acceptor.NumStates() - 1u);
  for (const auto &[state, sum] : out_of) EXPECT_NEAR(sum, 1.0, 1e-4) << "state " << state;

  // JSGF: the header, the public rule, a rule per state with a way on.
  const std::vector<std::string> jsgf =
      lines_of(slu::internal::jsgf_text(acceptor, symbols, "robot"));
  // lines_of keeps the empty lines, so the header takes indices 0 to 4 and each later line is the
  // rule of one state.
  ASSERT_GE(jsgf.size(), 6u);
  EXPECT_EQ(jsgf[0], "#JSGF V1.0;");
  EXPECT_EQ(jsgf[2], "grammar robot;");
  EXPECT_EQ(jsgf[4], "public <s> = <state" + std::to_string(acceptor.Start()) + ">;");
  std::size_t states_with_arcs = 0;
  for (int state = 0; state < acceptor.NumStates(); ++state)
    states_with_arcs += acceptor.NumArcs(state) > 0;
  EXPECT_EQ(jsgf.size() - 5, states_with_arcs);
}

TEST(RecogniserGrammars, JsgfQuotesReservedCharacters) {
  fst::SymbolTable symbols;
  // State 1 is final with no arcs, so it gets no rule. The alternatives out of state 0 are joined
  // by " | ". "a|b" is quoted because it holds the separator, while the apostrophes of
  // "rock'n'roll" stay bare.
  symbols.AddSymbol("<eps>", 0);
  symbols.AddSymbol("rock'n'roll");
  symbols.AddSymbol("a|b");
  fst::StdVectorFst acceptor;
  acceptor.AddState();
  acceptor.AddState();
  acceptor.SetStart(0);
  acceptor.SetFinal(1, 0);
  acceptor.AddArc(0, fst::StdArc(1, 1, 0, 1));
  acceptor.AddArc(0, fst::StdArc(2, 2, 0, 1));
  EXPECT_EQ(slu::internal::jsgf_text(acceptor, symbols, "g"),
            "#JSGF V1.0;\n\ngrammar g;\n\npublic <s> = <state0>;\n"
            "<state0> = rock'n'roll | \"a|b\";\n");
}

}  // namespace

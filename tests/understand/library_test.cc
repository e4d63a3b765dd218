// The embedding library in process: its word table against load_lexicon,
// its load errors, --normalize, and concurrent calls on one model (the
// models of fixture grammars and examples, built by test_models).
#include <algorithm>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include <fst/fstlib.h>
#include <utf8proc.h>

#include "expect.h"
#include "grammar_files.h"
#include "normalize.h"
#include "slu/understand.h"
#include "tables.h"
#include "text_scan.h"
#include "test_support.h"
#include "understand_support.h"
#include "zeb_liblex.h"

namespace {

namespace fs = std::filesystem;
using slu::internal::best_actions;
using test_support::ScratchDir;
using test_support::write_file;
using understand_test::model_prefix;
using understand_test::utterances_of;

std::unique_ptr<slu::Understander> load(const std::string &name, bool normalize = false) {
  slu::LoadOptions options;
  options.normalize = normalize;
  slu::LoadError error;
  auto understander =
      slu::Understander::load(slu::ModelFiles::from_prefix(model_prefix(name)), options, &error);
  EXPECT_TRUE(understander) << error.message << " " << error.detail;
  return understander;
}

// ---- The word table ----------------------------------------------------------

// Every record of read_word_table is the one load_lexicon finds, and there
// are as many.
void expect_same_records(const std::string &path) {
  slu::internal::WordTable table;
  std::vector<std::string> warnings;
  slu::internal::Failure failure;
  ASSERT_TRUE(slu::internal::read_word_table(path, false, &table, &warnings, &failure)) << path;
  const int lexid = load_lexicon(path.c_str());
  EXPECT_EQ(static_cast<int>(table.size()), size_lexicon(lexid)) << path;
  for (const auto &[key, code] : table) {
    int found = -1;
    EXPECT_TRUE(word2code(lexid, key.c_str(), &found)) << path << ": " << key;
    EXPECT_EQ(found, code) << path << ": " << key;
  }
  EXPECT_TRUE(warnings.empty());
  delete_lexicon(lexid);
}

TEST(WordTable, RecordsAreThoseOfLoadLexiconOnEveryTableTheCompilerWrites) {
  int tables = 0;
  for (const char *dir : {COMPILER_CASES_DIR, MODELS_DIR}) {
    for (const auto &entry : fs::recursive_directory_iterator(dir)) {
      const std::string path = entry.path().string();
      const std::size_t suffix = std::char_traits<char>::length(slu::internal::kWordTableSuffix);
      if (path.size() > suffix &&
          path.compare(path.size() - suffix, suffix, slu::internal::kWordTableSuffix) == 0) {
        expect_same_records(path);
        ++tables;
      }
    }
  }
  EXPECT_GT(tables, 10);
}

TEST(WordTable, RecordsAreThoseOfLoadLexiconOnTheFormatsEdgeCases) {
  ScratchDir dir;
  const std::string cases[] = {
      "a 5\nb\nc 2\nd\n",                      // codes follow the previous line
      "a 5\na 9\n",                            // the first record of a key wins
      " a 5\n\tb\n",                           // blanks before the key are part of it
      "a 1\n\nb\n \t\nc",                      // lines without a field are keys
      "a\r\nb 7\r\n",                          // a carriage return stays in the key
      "x 12abc\ny -3 anything\n",              // the code's digits, then anything
      std::string(5000, 'w') + "\n",           // a long line comes in parts
      "",
  };
  for (const std::string &content : cases) {
    write_file(dir / "table.txt", content);
    expect_same_records(dir / "table.txt");
  }
}

TEST(WordTable, NormalisedKeysKeepTheFirstOfThoseThatNormaliseAlike) {
  ScratchDir dir;
  write_file(dir / "table.txt",
             "<epsilon> 0\n<joker> 1\nBonjour 2\nbonjour 3\nBONJOUR 4\nbonjour 5\n?! 6\nL\xE2\x80\x99heure 7\n");
  slu::internal::WordTable table;
  std::vector<std::string> warnings;
  slu::internal::Failure failure;
  ASSERT_TRUE(slu::internal::read_word_table(dir / "table.txt", true, &table, &warnings, &failure));
  const slu::internal::WordTable expected = {
      {"<epsilon>", 0}, {"<joker>", 1}, {"bonjour", 2}, {"l'heure", 7}};
  EXPECT_EQ(table, expected);
  // One warning per word that loses, however often it comes.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "the words \"Bonjour\" and \"bonjour\" of " + (dir / "table.txt") +
                             " both normalise to \"bonjour\": the first is kept");
  EXPECT_NE(warnings[1].find("\"BONJOUR\""), std::string::npos);
}

// ---- Loading -------------------------------------------------------------------

// Every file that can't be read gives quiro_slu's message and the process
// goes on.
TEST(Load, ErrorsAreReturnedWithTheMessagesOfQuiroSlu) {
  ScratchDir dir;
  const slu::ModelFiles good = slu::ModelFiles::from_prefix(model_prefix("pizzeria"));
  write_file(dir / "bad_words.txt", "a b c\n");
  write_file(dir / "not_a_model.fst", "hello\n");
  fs::create_directory(dir / "folder");
  const struct {
    std::string slu::ModelFiles::*file;
    std::string path, message;
  } cases[] = {
      {&slu::ModelFiles::word, dir / "missing.txt", "can't open:"},
      {&slu::ModelFiles::word, dir / "folder", "can't open:"},
      {&slu::ModelFiles::word, dir / "bad_words.txt", "bad format in:"},
      {&slu::ModelFiles::action, dir / "missing.txt", "can't open:"},
      {&slu::ModelFiles::action, dir / "folder", "can't open:"},
      {&slu::ModelFiles::model, dir / "missing.fst", "can't open:"},
      {&slu::ModelFiles::model, dir / "not_a_model.fst", "not an OpenFst model:"},
      {&slu::ModelFiles::clean, dir / "not_a_model.fst", "not an OpenFst model:"},
      {&slu::ModelFiles::clean, good.word, "not an OpenFst model:"},
  };
  for (const auto &c : cases) {
    slu::ModelFiles files = good;
    files.*c.file = c.path;
    slu::LoadError error;
    EXPECT_FALSE(slu::Understander::load(files, {}, &error)) << c.path;
    EXPECT_EQ(error.message, c.message) << c.path;
    EXPECT_EQ(error.detail, c.path);
    EXPECT_FALSE(slu::Understander::load(files, {}, nullptr)) << c.path;  // no error wanted
  }
  // More loads than the lexicon registry could hold.
  std::vector<std::unique_ptr<slu::Understander>> many;
  for (int i = 0; i < 120; ++i) many.push_back(load("two_sections"));
  EXPECT_EQ(best_actions(many.back()->understand_line("bonjour")),
            std::vector<std::string>{"change_section(1,\"ouvrir\",\"bonjour\")"});
}

// ---- Understanding ---------------------------------------------------------------

TEST(Understand, WordsLinesContextAndTheWordLimit) {
  const auto slu = load("pizzeria");
  const slu::Understanding u = slu->understand_line(" hello\ta margherita\r\n");
  ASSERT_EQ(u.analyses.size(), 1u);
  EXPECT_EQ(u.words, (std::vector<std::string>{"hello", "a", "margherita"}));
  ASSERT_EQ(u.analyses[0].actions.size(), 2u);
  const slu::Action &pizza = u.analyses[0].actions[1];
  EXPECT_EQ(pizza.text,
            "action(1,1,0,\"pizza\",\"a_(margherita_|_pepperoni_pizza_|_four_cheese_pizza)\")");
  EXPECT_EQ(pizza.words, (std::vector<std::string>{"a", "margherita"}));
  EXPECT_GT(pizza.code, 1);
  // A line's words end at a NUL byte, as quiro_slu reads them, and so does
  // each word of a vector.
  EXPECT_EQ(slu->understand_line(std::string("hello\0 a margherita", 20)).words,
            std::vector<std::string>{"hello"});
  EXPECT_EQ(slu->understand({"hello", "a", "margherita"}).analyses.size(), 1u);
  const slu::Understanding cut = slu->understand({std::string("hello\0zz", 8), "a", "margherita"});
  EXPECT_EQ(cut.words, (std::vector<std::string>{"hello", "a", "margherita"}));
  EXPECT_EQ(cut.analyses.size(), 1u);
  // An empty word is no word, normalised or not (a word of punctuation
  // only is none either once normalised).
  const auto normal = load("pizzeria", true);
  for (const slu::Understander *each : {slu.get(), normal.get()}) {
    const slu::Understanding empty = each->understand({"", "hello", std::string("\0zz", 3), "a", "", "margherita"});
    EXPECT_EQ(empty.words, (std::vector<std::string>{"hello", "a", "margherita"}));
    ASSERT_EQ(empty.analyses.size(), 1u);
    EXPECT_EQ(empty.analyses[0].actions.size(), 2u);
  }
  // Context words come first.
  slu::Request request;
  request.context = "hello  a";
  request.nbest = 3;
  const slu::Understanding with_context = slu->understand_line("margherita", request);
  EXPECT_EQ(with_context.words, (std::vector<std::string>{"hello", "a", "margherita"}));
  EXPECT_EQ(with_context.asked, 3);
  EXPECT_GT(with_context.analyses.size(), 1u);
  // Nothing understood.
  EXPECT_TRUE(slu->understand_line("").analyses.empty());
  EXPECT_TRUE(slu->understand_line("zz yy").analyses.empty());
  // 59,999 words are understood, one more is an error.
  std::vector<std::string> words(slu::kMaxWords, "hello");
  EXPECT_EQ(slu->understand(words).error, "");
  words.push_back("hello");
  const slu::Understanding over = slu->understand(words);
  EXPECT_EQ(over.error, "more than 59999 words");
  EXPECT_TRUE(over.analyses.empty());
}

// What each action's text says, on the examples: every kind, the numbers,
// the name, the content as written and the list slots of a pattern keyword.
TEST(Understand, ActionsCarryWhatTheirTextSays) {
  using K = slu::ActionKind;
  const auto slu = load("billet_train");
  const slu::Understanding u = slu->understand_line(
      "bonjour je pars de paris pour aller à lyon demain matin en seconde ce sera tout c est tout");
  ASSERT_EQ(u.analyses.size(), 1u);
  struct Expected {
    K kind;
    int section, sequence, keyword;
    std::string name, content;
    std::string ville;  // the value of the slot "ville"; empty: no slot
  };
  const std::vector<Expected> expected = {
      {K::kSectionStart, 1, -1, -1, "accueil", "bonjour", ""},
      {K::kSequence, 1, 1, -1, "demande_trajet", "", ""},
      {K::kKeyword, 1, 1, 0, "depart", "je pars de $ville", "paris"},
      {K::kKeyword, 1, 1, 1, "destination", "pour [aller à] $ville", "lyon"},
      {K::kKeyword, 1, 1, 2, "#end", "demain matin", ""},
      {K::kEndOfSequence, 1, 1, 3, "#ENDSEQUENCE(1)", "", ""},
      {K::kKeyword, 1, 2, 3, "classe", "en (première classe | seconde)", ""},
      {K::kKeyword, 1, 2, 6, "#end", "ce sera tout", ""},
      {K::kEndOfSequence, 1, 2, 7, "#ENDSEQUENCE(2)", "", ""},
      {K::kEndOfSection, 1, 2, 7, "#ENDSECTION(1)", "", ""},
      {K::kClose, 0, -1, -1, "close", "", ""},
      {K::kSectionEnd, 1, -1, -1, "fin_reservation", "c est tout", ""},
  };
  const std::vector<slu::Action> &got = u.analyses[0].actions;
  ASSERT_EQ(got.size(), expected.size()) << slu::internal::join_words(best_actions(u), " ");
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].kind, expected[i].kind) << got[i].text;
    EXPECT_EQ(got[i].section, expected[i].section) << got[i].text;
    EXPECT_EQ(got[i].sequence, expected[i].sequence) << got[i].text;
    EXPECT_EQ(got[i].keyword, expected[i].keyword) << got[i].text;
    EXPECT_EQ(got[i].name, expected[i].name) << got[i].text;
    EXPECT_EQ(got[i].content, expected[i].content) << got[i].text;
    if (expected[i].ville.empty()) {
      EXPECT_TRUE(got[i].slots.empty()) << got[i].text;
    } else {
      ASSERT_EQ(got[i].slots.size(), 1u) << got[i].text;
      EXPECT_EQ(got[i].slots[0].name, "ville");
      EXPECT_EQ(got[i].slots[0].value, expected[i].ville);
      EXPECT_EQ(got[i].slots[0].words, std::vector<std::string>{expected[i].ville});
    }
  }
}

// A "$number" of the example is a number, said in words or in digits,
// whether the compiler enumerated its range or not.
TEST(Understand, ANumberSlotHoldsItsValue) {
  const auto slu = load("smart_home");
  const struct {
    std::string line;
    long long value;
  } cases[] = {
      {"heating please set the thermostat to twenty one degrees", 21},
      {"heating please put thermostat to 7 degrees", 7},
      {"set a timer for one hundred and five minutes", 105},
  };
  for (const auto &c : cases) {
    const slu::Understanding u = slu->understand_line(c.line);
    ASSERT_FALSE(u.analyses.empty()) << c.line;
    const auto with_slot = std::find_if(
        u.analyses[0].actions.begin(), u.analyses[0].actions.end(),
        [](const slu::Action &action) { return !action.slots.empty(); });
    ASSERT_NE(with_slot, u.analyses[0].actions.end()) << c.line;
    const slu::Slot &slot = with_slot->slots[0];
    EXPECT_EQ(slot.name, "number") << c.line;
    EXPECT_TRUE(slot.is_number) << c.line;
    EXPECT_EQ(slot.number, c.value) << c.line;
  }
}

// The slot actions of a pattern keyword, on a grammar whose keywords play
// the parts of "turn on the $room lights" and "set the heating to $number
// degrees" once their texts in the action table are those of slots.
TEST(Understand, SlotActionsFoldIntoTheirKeyword) {
  ScratchDir dir;
  const std::string prefix = dir.path().string() + "/slots";
  const slu::ModelFiles built = slu::ModelFiles::from_prefix(model_prefix("slots"));
  const slu::ModelFiles files = slu::ModelFiles::from_prefix(prefix);
  fs::copy_file(built.word, files.word);
  fs::copy_file(built.model, files.model);
  fs::copy_file(built.clean, files.clean);
  const std::pair<std::string, std::string> renamed[] = {
      {"action(1,1,0,\"lights_on\",\"turn_on_the\")",
       "action(1,1,0,\"lights_on\",\"turn_on_the_$room_lights\")"},
      {"action(1,1,1,\"room_kitchen\",\"kitchen\")", "slot(0,\"room\",\"kitchen\")"},
      {"action(1,1,2,\"lights_word\",\"lights\")", "end_slot(0,\"room\")"},
      {"action(1,1,3,\"set_temp\",\"set_the_heating_to\")",
       "action(1,1,3,\"set_temp\",\"set_the_heating_to_$number_degrees\")"},
      // A number of a range the compiler enumerated carries its value; one
      // of a larger range carries none, and its words say it.
      {"action(1,1,4,\"number\",\"21\")", "slot(3,\"number\",\"21\")"},
      {"action(1,1,5,\"number\",\"many\")", "slot(3,\"number\",\"\")"},
      {"action(1,1,6,\"degrees\",\"degrees\")", "end_slot(3,\"number\")"},
  };
  std::string table = test_support::read_file(built.action);
  for (const auto &[from, to] : renamed) {
    const std::size_t at = table.find(from + " ");
    ASSERT_NE(at, std::string::npos) << from;
    table.replace(at, from.size(), to);
  }
  write_file(files.action, table);
  // The table is no longer the one the model carries: the model's copy of
  // it goes, as in a model built before models carried their tables.
  ASSERT_EQ(test_support::run_program("fstsymbols", {"--clear_osymbols", files.model, files.model},
                                      dir.path())
                .status,
            0);
  slu::LoadError error;
  const auto slu = slu::Understander::load(files, {}, &error);
  ASSERT_TRUE(slu) << error.message << " " << error.detail;

  const auto actions_of = [&](const std::string &line) {
    const slu::Understanding u = slu->understand_line(line);
    return u.analyses.empty() ? std::vector<slu::Action>() : u.analyses[0].actions;
  };
  using Words = std::vector<std::string>;
  const std::vector<slu::Action> both =
      actions_of("turn on the kitchen lights set the heating to 21 degrees");
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].name, "lights_on");
  EXPECT_EQ(both[0].content, "turn on the $room lights");
  EXPECT_EQ(both[0].words, (Words{"turn", "on", "the", "kitchen", "lights"}));
  ASSERT_EQ(both[0].slots.size(), 1u);
  EXPECT_EQ(both[0].slots[0].name, "room");
  EXPECT_FALSE(both[0].slots[0].is_number);
  EXPECT_EQ(both[0].slots[0].value, "kitchen");
  EXPECT_EQ(both[0].slots[0].words, Words{"kitchen"});
  EXPECT_EQ(both[1].name, "set_temp");
  EXPECT_EQ(both[1].words, (Words{"set", "the", "heating", "to", "21", "degrees"}));
  ASSERT_EQ(both[1].slots.size(), 1u);
  EXPECT_TRUE(both[1].slots[0].is_number);
  EXPECT_EQ(both[1].slots[0].number, 21);
  EXPECT_EQ(both[1].slots[0].words, Words{"21"});

  // A number whose words say none has no value.
  const std::vector<slu::Action> unread = actions_of("set the heating to many");
  ASSERT_EQ(unread.size(), 1u);
  ASSERT_EQ(unread[0].slots.size(), 1u);
  EXPECT_EQ(unread[0].slots[0].name, "number");
  EXPECT_TRUE(unread[0].slots[0].is_number);
  EXPECT_EQ(unread[0].slots[0].number, std::nullopt);
  EXPECT_EQ(unread[0].slots[0].words, Words{"many"});
  // A slot after another keyword's action gives its words to that action,
  // and no slot; a slot before any action is left out.
  const std::vector<slu::Action> misplaced = actions_of("set the heating to kitchen lights");
  ASSERT_EQ(misplaced.size(), 1u);
  EXPECT_EQ(misplaced[0].words, (Words{"set", "the", "heating", "to", "kitchen", "lights"}));
  EXPECT_TRUE(misplaced[0].slots.empty());
  EXPECT_TRUE(actions_of("kitchen").empty());
}

// One Understanding filled again and again gives what fresh ones give.
TEST(Understand, AnUnderstandingFilledAgainIsAsNew) {
  const auto slu = load("pizzeria");
  slu::Understanding reused;
  for (const std::string &line : utterances_of(std::string(EXAMPLES_DIR) + "/pizzeria.utterances")) {
    slu->understand_line(line, {}, &reused);
    const slu::Understanding fresh = slu->understand_line(line);
    EXPECT_EQ(reused.words, fresh.words) << line;
    ASSERT_EQ(reused.analyses.size(), fresh.analyses.size()) << line;
    for (std::size_t i = 0; i < fresh.analyses.size(); ++i) {
      const std::vector<slu::Action> &a = reused.analyses[i].actions, &b = fresh.analyses[i].actions;
      ASSERT_EQ(a.size(), b.size()) << line;
      for (std::size_t j = 0; j < a.size(); ++j) {
        EXPECT_EQ(a[j].text, b[j].text) << line;
        EXPECT_EQ(a[j].words, b[j].words) << line;
        EXPECT_EQ(a[j].name, b[j].name) << line;
        EXPECT_EQ(a[j].content, b[j].content) << line;
        EXPECT_EQ(a[j].kind, b[j].kind) << line;
      }
    }
  }
}

// A model that gives nine actions for each word it reads, eight of them on
// arcs that read nothing: ten actions and words per word. The best analysis
// of 52,429 words alone is beyond the size of one answer.
TEST(Understand, AnAnswerBeyondItsSizeIsAnError) {
  ScratchDir dir;
  const slu::ModelFiles files = slu::ModelFiles::from_prefix(dir / "chain");
  write_file(files.word, "<epsilon> 0\n<joker> 1\nw 2\n");
  std::string actions = "<epsilon> 0\n<joker> 1\n";
  for (int code = 2; code < 11; ++code) actions += "a" + std::to_string(code) + " " + std::to_string(code) + "\n";
  write_file(files.action, actions);
  fst::StdVectorFst model, clean;
  for (int state = 0; state < 9; ++state) model.AddState();
  model.SetStart(0);
  model.SetFinal(0, fst::StdArc::Weight::One());
  for (int state = 0; state < 8; ++state) model.AddArc(state, fst::StdArc(0, 2 + state, 0, state + 1));
  model.AddArc(8, fst::StdArc(2, 10, 0, 0));
  clean.AddState();
  clean.SetStart(0);
  clean.SetFinal(0, fst::StdArc::Weight::One());
  clean.AddArc(0, fst::StdArc(2, 2, 0, 0));
  ASSERT_TRUE(model.Write(files.model) && clean.Write(files.clean));
  slu::LoadError error;
  const auto slu = slu::Understander::load(files, {}, &error);
  ASSERT_TRUE(slu) << error.message << " " << error.detail;

  const std::vector<std::string> fits(slu::kMaxAnswerSize / 10, "w");
  const slu::Understanding u = slu->understand(fits);
  EXPECT_EQ(u.error, "");
  ASSERT_EQ(u.analyses.size(), 1u);
  EXPECT_EQ(u.analyses[0].actions.size(), 9 * fits.size());
  const slu::Understanding beyond = slu->understand(std::vector<std::string>(fits.size() + 1, "w"));
  EXPECT_EQ(beyond.error, "no analysis within the search budget");
  EXPECT_TRUE(beyond.budget_reached);
  EXPECT_TRUE(beyond.analyses.empty());
}

// Many threads understand with one Understander at the same time, and each
// gets what one thread alone gets.
TEST(Understand, ConcurrentCallsOnOneModelGiveWhatOneThreadGets) {
  const auto slu = load("pizzeria");
  std::vector<std::string> lines = utterances_of(std::string(EXAMPLES_DIR) + "/pizzeria.utterances");
  std::string long_order;
  for (int i = 0; i < 40; ++i) long_order += "a margherita and a lemonade ";
  lines.push_back(long_order);
  const auto run = [&](std::vector<std::string> *out) {
    for (int nbest : {1, 4, 50}) {
      slu::Request request;
      request.nbest = nbest;
      for (const std::string &line : lines) {
        std::string text;
        for (const slu::Analysis &a : slu->understand_line(line, request).analyses) {
          text += std::to_string(a.cost);
          for (const slu::Action &action : a.actions) text += "|" + action.text;
        }
        out->push_back(text);
      }
    }
  };
  std::vector<std::string> alone;
  run(&alone);
  std::vector<std::vector<std::string>> got(6);
  std::vector<std::thread> threads;
  for (auto &mine : got) threads.emplace_back([&run, &mine] { run(&mine); });
  for (std::thread &t : threads) t.join();
  for (const auto &mine : got) EXPECT_EQ(mine, alone);
}

// ---- Normalisation ------------------------------------------------------------

TEST(Normalize, CaseApostrophesSpacesAndPunctuationAtWordEnds) {
  const struct {
    std::string text;
    std::vector<std::string> words;
  } cases[] = {
      {"Could you increase the heating?", {"could", "you", "increase", "the", "heating"}},
      {"Bonjour, je voudrais un billet.", {"bonjour", "je", "voudrais", "un", "billet"}},
      {"I\xE2\x80\x99" "d like \xE2\x80\x98quotes\xE2\x80\x99", {"i'd", "like", "quotes"}},
      {"C\xCA\xBC" "est l\xEF\xBC\x87heure", {"c'est", "l'heure"}},
      // French punctuation after a no-break or narrow no-break space.
      {"billet\xC2\xA0! merci\xE2\x80\xAF?", {"billet", "merci"}},
      {"\xC2\xAB" "Bonjour\xC2\xBB", {"bonjour"}},
      {"... -- ?!", {}},
      {"c'est-\xC3\xA0-dire, (ok)", {"c'est-\xC3\xA0-dire", "ok"}},
      {"\xC3\x89T\xC3\x89 Stra\xC3\x9F" "e", {"\xC3\xA9t\xC3\xA9", "strasse"}},
      {"e\xCC\x81t\xC3\xA9", {"\xC3\xA9t\xC3\xA9"}},  // composed
      {"<joker> 3.5 $5", {"<joker>", "3.5", "$5"}},    // symbols stay
      {"\xFF\xFEok OK", {"\xFF\xFEok", "ok"}},         // not UTF-8: as it is
  };
  for (const auto &c : cases) {
    std::vector<std::string> words;
    slu::internal::append_normalized_words(c.text, &words);
    EXPECT_EQ(words, c.words) << c.text;
  }
  EXPECT_EQ(slu::internal::normalized_key("Au"), "au");
  EXPECT_EQ(slu::internal::normalized_key("?"), "");
}

// The longest run of non-starters (code points of combining class above 0)
// in text: the canonical ordering's work on text is at most its square per
// run.
std::size_t longest_non_starter_run(const std::string &text) {
  std::size_t longest = 0, run = 0;
  for (std::size_t i = 0; i < text.size();) {
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(
        reinterpret_cast<const utf8proc_uint8_t *>(text.data() + i),
        static_cast<utf8proc_ssize_t>(text.size() - i), &c);
    if (n <= 0) break;
    run = utf8proc_get_property(c)->combining_class == 0 ? 0 : run + 1;
    longest = std::max(longest, run);
    i += static_cast<std::size_t>(n);
  }
  return longest;
}

std::string times(const std::string &text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

// Long runs of combining marks get U+034F after every 30 non-starters, as
// in Unicode's stream-safe text format, before the canonical ordering sorts
// each run: the runs it sorts, and so its work, stay bounded.
TEST(Normalize, RunsOfCombiningMarksAreCutAfterThirtyNonStarters) {
  const std::string acute = "\xCC\x81";        // U+0301, class 230
  const std::string grave_below = "\xCC\x96";  // U+0316, class 220
  const std::string tibetan_ii = "\xE0\xBD\xB3";  // U+0F73: two non-starters
  const std::string cgj = slu::internal::kGraphemeJoiner;
  const struct {
    std::string text, safe;
  } cases[] = {
      {"a" + times(acute, 30), "a" + times(acute, 30)},
      {"a" + times(acute, 31), "a" + times(acute, 30) + cgj + acute},
      {times(acute, 61), times(acute, 30) + cgj + times(acute, 30) + cgj + acute},
      {times(tibetan_ii, 16), times(tibetan_ii, 15) + cgj + tibetan_ii},
      {"\xC3\xA9" + times(acute, 30), "\xC3\xA9" + times(acute, 29) + cgj + acute},  // é: e + U+0301
      {"a" + times(acute, 20) + "b" + times(acute, 20), "a" + times(acute, 20) + "b" + times(acute, 20)},
      {"\xFF" + times(acute, 40), "\xFF" + times(acute, 40)},  // not UTF-8
  };
  for (const auto &c : cases) EXPECT_EQ(slu::internal::stream_safe(c.text), c.safe) << c.text;

  // Two thousand marks of each class out of order: runs of at most 30
  // sorted, rather than one of 4,000.
  const std::string marks = "a" + times(acute, 2000) + times(grave_below, 2000) + " " +
                            times(tibetan_ii, 2000);
  std::vector<std::string> words;
  slu::internal::append_normalized_words(marks, &words);
  ASSERT_EQ(words.size(), 2u);
  for (const std::string &word : words) EXPECT_LE(longest_non_starter_run(word), 30u);
  EXPECT_EQ(words[0].substr(0, 2 + 29 * acute.size()), "\xC3\xA1" + times(acute, 29));  // á
}

TEST(Normalize, EnglishAndFrenchTranscriptsMeetTheGrammarsWords) {
  const auto plain = load("normalize");
  const auto normal = load("normalize", true);
  ASSERT_EQ(normal->warnings().size(), 1u);  // Bonjour, bonjour
  EXPECT_TRUE(plain->warnings().empty());
  const struct {
    std::string line;
    std::vector<std::string> actions;
  } cases[] = {
      {"Could you increase the heating?",
       {"action(1,1,1,\"heating_up\",\"Could_you_increase_the_heating\")"}},
      {"Bonjour, je voudrais un billet.",
       {"change_section(1,\"greet\",\"Bonjour\")",
        "action(1,1,0,\"ticket\",\"je_voudrais_un_billet\")"}},
      {"I\xE2\x80\x99" "D LIKE THE LIGHTS OFF!!",
       {"action(1,1,2,\"lights_off\",\"I'd_like_the_lights_off\")"}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(best_actions(normal->understand_line(c.line)), c.actions) << c.line;
    EXPECT_NE(best_actions(plain->understand_line(c.line)), c.actions) << c.line;
  }
  // The words of a vector are normalised too, and shown normalised.
  const slu::Understanding u = normal->understand({"COULD", "you", "increase", "the", "heating?"});
  EXPECT_EQ(best_actions(u), cases[0].actions);
  EXPECT_EQ(u.analyses[0].actions[0].words,
            (std::vector<std::string>{"could", "you", "increase", "the", "heating"}));
}

}  // namespace

// Pattern grammars: the parser's errors, list files, and the capacities
// (a list of 10,000 entries, 1,000 pattern keywords).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pattern.h"
#include "slu_compile.h"
#include "test_support.h"

namespace {

using namespace slu::internal::compiler;

// The root element with patterns="oui", which lets the grammar use patterns and list elements.
const std::string kRoot = "<grammar patterns=\"oui\">\n";
// Opens section 1 and a strict sequence, so the keywords that follow belong to section 1, sequence
// 1; ThousandPatternKeywords expects "action(1,1,999,...".
const std::string kSection =
    "<section id=\"1\" action_start=\"a\" start=\"hi\" action_end=\"b\" end=\"bye\">\n"
    "<sequence ordre=\"strict\">\n";
const std::string kHead = kRoot + kSection;

// The column is 1-based and points at the offending byte: in "a (b | c" the unclosed "(" is the
// third byte, so column 3.
TEST(PatternParser, ErrorsNameTheirColumn) {
  const struct {
    const char *pattern;
    int column;
    const char *error;
  } cases[] = {
      {"a (b | c", 3, "\"(\" without \")\""},
      {"a [b", 3, "\"[\" without \"]\""},
      {"a b)", 4, "unexpected \")\""},
      {"a ( | b)", 5, "empty alternative"},
      {"a [ ]", 5, "empty optional part"},
      {"a $ b", 3, "\"$\" without a list name"},
      {"$number(3..x)", 8, "bad number range, expected ($number(low..high))"},
      {"$number(1..1000000)", 8, "bad number range, expected low <= high <= 999999"},
      {"$room-x", 6, "unexpected \"-\" after $room"},
  };
  // Each case gets a fresh tree, column and error, so no value carries over from the case before.
  for (const auto &c : cases) {
    PatternNode tree;
    int column = 0;
    std::string error;
    EXPECT_FALSE(parse_pattern(c.pattern, &tree, &column, &error)) << c.pattern;
    EXPECT_EQ(column, c.column) << c.pattern;
    EXPECT_EQ(error, c.error) << c.pattern;
  }
}

// Compiles grammar text from a real file, because list files are looked up beside the grammar;
// results go to files named "out" plus a suffix, and the keyword records go to sources_.
class PatternGrammar : public ::testing::Test {
 protected:
  // Compiles grammar, read from a file of the scratch folder.
  bool compile(const std::string &grammar, slu::internal::Failure *failure) {
    const std::string path = folder_ / "g.xml";
    test_support::write_file(path, grammar);
    std::FILE *in = std::fopen(path.c_str(), "r");
    // The grammar's path is passed as its name for failures, and sources_ receives the record of
    // each keyword.
    const bool ok = compile_grammar(in, folder_ / "out", failure, path.c_str(), &sources_);
    std::fclose(in);
    return ok;
  }
  std::string file(const std::string &name) { return test_support::read_file(folder_ / name); }

  test_support::ScratchDir folder_;
  GrammarSources sources_;
};

// A list file next to the grammar: "value<TAB>synonyms" or the words alone.
TEST_F(PatternGrammar, ListFileBesideTheGrammar) {
  // One entry with a value and "|"-separated synonyms, one of a word alone, a blank line, and a
  // word with spaces around it that must come out trimmed as "queen".
  test_support::write_file(folder_ / "artists.txt",
                           "the_beatles\tbeatles | the beatles\nabba\n\n  queen  \n");
  slu::internal::Failure failure;
  ASSERT_TRUE(compile(std::string("<grammar patterns=\"oui\">\n<list name=\"artist\" "
                                  "file=\"artists.txt\"/>\n") +
                          kSection +
                          "<keyword action=\"play\">play $artist</keyword>\n",
                      &failure))
      << failure.message << failure.detail;
  const std::string actions = file("out_dico_action.txt");
  for (const char *text : {"slot(0,\"artist\",\"the_beatles\")", "slot(0,\"artist\",\"abba\")",
                           "slot(0,\"artist\",\"queen\")"})
    EXPECT_NE(actions.find(text), std::string::npos) << text;
  ASSERT_EQ(sources_.keywords.size(), 1u);
  // The keyword record expects "beatles", the first word of the first synonym of the first entry,
  // in place of $artist.
  EXPECT_EQ(sources_.keywords[0].words, (std::vector<std::string>{"play", "beatles"}));

  // The same fixture runs a second compile and overwrites g.xml; a missing list file fails with
  // its full path beside the grammar.
  EXPECT_FALSE(compile("<grammar patterns=\"oui\">\n<list name=\"x\" file=\"none.txt\"/>\n",
                       &failure));
  EXPECT_EQ(failure.message, "can't open:");
  EXPECT_EQ(failure.detail, folder_ / "none.txt");
}

// The "alias0".."alias9999" and "0".."9999" words alone make 20,000 distinct words, so the word
// dictionary must exceed 20,000 entries.
TEST_F(PatternGrammar, TenThousandEntryList) {
  std::string list;
  for (int i = 0; i < 10000; ++i)
    list += "artist" + std::to_string(i) + "\tname " + std::to_string(i) + " | alias" +
            std::to_string(i) + "\n";
  test_support::write_file(folder_ / "artists.txt", list);
  slu::internal::Failure failure;
  ASSERT_TRUE(compile(std::string("<grammar patterns=\"oui\">\n<list name=\"artist\" "
                                  "file=\"artists.txt\"/>\n") +
                          kSection +
                          "<keyword action=\"play\">play [some] $artist [now]</keyword>\n",
                      &failure))
      << failure.message << failure.detail;
  const std::vector<std::string> words = test_support::lines_of(file("out_dico_word.txt"));
  EXPECT_GT(words.size(), 20000u);
  EXPECT_NE(file("out_dico_action.txt").find("slot(0,\"artist\",\"artist9999\")"),
            std::string::npos);
}

// Keyword numbers start at 0 within sequence 1 of section 1, so the thousandth keyword is number
// 999.
TEST_F(PatternGrammar, ThousandPatternKeywords) {
  std::string grammar = kHead;
  for (int i = 0; i < 1000; ++i)
    grammar += "<keyword action=\"k" + std::to_string(i) + "\">(word" + std::to_string(i) +
               " | other" + std::to_string(i) + ") [the] thing " + std::to_string(i) +
               " $number(1..12)</keyword>\n";
  slu::internal::Failure failure;
  ASSERT_TRUE(compile(grammar, &failure)) << failure.message << failure.detail;
  EXPECT_EQ(sources_.keywords.size(), 1000u);
  EXPECT_NE(file("out_dico_action.txt").find("action(1,1,999,\"k999\""), std::string::npos);
}

// Errors of pattern grammars name the grammar line.
TEST_F(PatternGrammar, ErrorsNameTheLine) {
  // Columns count bytes across the whole grammar line: `<keyword action="x">` takes 20 bytes, so
  // in "a (b" the "(" is column 23, and in "go to $place" the "$" is column 27.
  const struct {
    std::string grammar;
    const char *message, *detail;
  } cases[] = {
      {kHead + "\n<keyword action=\"x\">a (b</keyword>\n",
       "bad pattern at line 5, column 23:", "\"(\" without \")\""},
      {kHead + "<keyword action=\"x\">go to $place</keyword>\n",
       "bad pattern at line 4, column 27:", "unknown list $place"},
      {"<grammar patterns=\"oui\">\n<list name=\"number\">\n", "bad list at line 2:",
       "a list's name is letters, digits and _, and not number: number"},
      {"<grammar patterns=\"oui\">\n<list name=\"a\">\n<item>x</item>\n</list>\n<list "
       "name=\"a\">\n",
       "bad list at line 5:", "list defined twice: a"},
      {"<grammar patterns=\"oui\">\n<list name=\"a\">\n<item value=\"v\"> | </item>\n",
       "bad list at line 3:", "item without words: |"},
  };
  // Each case is a separate compile in the same fixture, and each must fail with exactly its
  // message and detail.
  for (const auto &c : cases) {
    slu::internal::Failure failure;
    EXPECT_FALSE(compile(c.grammar, &failure)) << c.grammar;
    EXPECT_EQ(failure.message, c.message) << c.grammar;
    EXPECT_EQ(failure.detail, c.detail) << c.grammar;
  }
}

}  // namespace

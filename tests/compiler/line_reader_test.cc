// The markup line scanners, case by case.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "slu_compile.h"

namespace {

struct FieldCase {
  const char *line;
  const char *name;
  const char *value;
};

TEST(GetField, FindsTheFirstMatchAnywhereInTheLine) {
  const FieldCase cases[] = {
      // Names must follow a space and be followed by "=" at once.
      {"<k action=\"go\" action_start=\"x\">", "action", "go"},
      {"<k action=\"go\" action_start=\"x\">", "action_start", "x"},
      {"<k action=\"go\" action_start=\"x\">", "start", ""},
      {"<s id =\"3\">", "id", ""},
      {"<s\tid=\"3\">", "id", ""},
      // The first match may lie inside another attribute's value, and the
      // byte after "=" is passed over unexamined.
      {"<s start=\"a end=bc\" end=\"z\">", "end", "c"},
      {"<s id='7\">", "id", "7"},
      // Values keep spaces, tabs and angle brackets.
      {"<s start=\" a\t<b> \">", "start", " a\t<b> "},
      {"<s id=\"\">", "id", ""},
      // Bytes beyond ASCII pass through.
      {"<k action=\"caf\xc3\xa9\">", "action", "caf\xc3\xa9"},
  };
  for (const FieldCase &c : cases)
    EXPECT_EQ(get_field(c.line, c.name), c.value) << c.line << " / " << c.name;
}

TEST(GetFieldDeathTest, UnclosedValueStopsWithTheWholeLine) {
  EXPECT_EXIT(get_field("<s id=\"12>\n", "id"), testing::ExitedWithCode(1),
              "^ERREUR : bad format1: <s id=\"12>\n\n$");
  // The line ends within the two bytes after "=".
  EXPECT_EXIT(get_field("<s id=", "id"), testing::ExitedWithCode(1),
              "^ERREUR : bad format1: <s id=\n$");
  EXPECT_EXIT(get_field("<s id=\"", "id"), testing::ExitedWithCode(1),
              "bad format1");
}

TEST(GetContent, TakesTheTrimmedTextBetweenTheTags) {
  const std::pair<const char *, const char *> cases[] = {
      {"<k a=\"x\">  bonjour   madame\t </k>", "bonjour   madame"},
      {"<k a=\"x\"></k>", ""},
      {"<k a=\"x\">\t \t</k>", ""},
      {"<k a=\"x>y\">mot</k>", "y\">mot"},  // a ">" inside a value ends the tag
      {"<k>un\tdeux<", "un\tdeux"},
  };
  for (const auto &c : cases) EXPECT_EQ(get_content(c.first), c.second);
}

TEST(GetContentDeathTest, MissingBracketsStopWithTheWholeLine) {
  EXPECT_EXIT(get_content("<k a=\"x\"\n"), testing::ExitedWithCode(1),
              "^ERREUR : bad format2: <k a=\"x\"\n\n$");
  EXPECT_EXIT(get_content("<k a=\"x\">mot\n"), testing::ExitedWithCode(1),
              "^ERREUR : bad format3: <k a=\"x\">mot\n\n$");
}

TEST(RemoveSpace, OnlySpacesBecomeUnderscores) {
  std::string text = "a b\tc  d";
  remove_space(text);
  EXPECT_EQ(text, "a_b\tc__d");
}

TEST(ReadLine, LongLinesArriveInChunksOfAtMost7999Bytes) {
  std::string input(7999, 'a');
  input += "bc\n";
  input += std::string(7998, 'd') + "\n";  // 7999 bytes with its line end
  input += "last";
  std::FILE *in = fmemopen(&input[0], input.size(), "r");
  ASSERT_NE(in, nullptr);
  char buffer[MAX_LINE];
  std::vector<std::string> lines;
  while (read_line(in, buffer)) lines.emplace_back(buffer);
  std::fclose(in);
  const std::vector<std::string> expected = {
      std::string(7999, 'a'), "bc\n", std::string(7998, 'd') + "\n", "last"};
  EXPECT_EQ(lines, expected);
}

}  // namespace

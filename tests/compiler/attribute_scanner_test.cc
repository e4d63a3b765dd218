// The attribute scanner of markup lines, case by case.
#include <gtest/gtest.h>

#include <string>

#include "slu_compile.h"

namespace {

using namespace slu::internal::compiler;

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
  for (const FieldCase &c : cases) {
    std::string value = "stale";
    slu::internal::Failure failure;
    ASSERT_TRUE(get_field(c.line, c.name, &value, &failure)) << c.line;
    EXPECT_EQ(value, c.value) << c.line << " / " << c.name;
  }
}

// A failure of a scanner: the message and the whole line as detail.
struct FailureCase {
  const char *line;
  const char *message;
};

TEST(GetField, AnUnclosedValueFailsWithTheWholeLine) {
  const FailureCase cases[] = {
      {"<s id=\"12>\n", "bad format1:"},
      // The line ends within the two bytes after "=".
      {"<s id=", "bad format1:"},
      {"<s id=\"", "bad format1:"},
  };
  for (const FailureCase &c : cases) {
    std::string value;
    slu::internal::Failure failure;
    EXPECT_FALSE(get_field(c.line, "id", &value, &failure)) << c.line;
    EXPECT_EQ(failure.message, c.message);
    EXPECT_EQ(failure.detail, c.line);
    EXPECT_FALSE(failure.whole_line);
  }
}

TEST(GetContent, TakesTheTrimmedTextBetweenTheTags) {
  const std::pair<const char *, const char *> cases[] = {
      {"<k a=\"x\">  bonjour   madame\t </k>", "bonjour   madame"},
      {"<k a=\"x\"></k>", ""},
      {"<k a=\"x\">\t \t</k>", ""},
      {"<k a=\"x>y\">mot</k>", "y\">mot"},  // a ">" inside a value ends the tag
      {"<k>un\tdeux<", "un\tdeux"},
  };
  for (const auto &c : cases) {
    std::string content;
    slu::internal::Failure failure;
    ASSERT_TRUE(get_content(c.first, &content, &failure)) << c.first;
    EXPECT_EQ(content, c.second);
  }
}

TEST(GetContent, MissingBracketsFailWithTheWholeLine) {
  const FailureCase cases[] = {
      {"<k a=\"x\"\n", "bad format2:"},
      {"<k a=\"x\">mot\n", "bad format3:"},
  };
  for (const FailureCase &c : cases) {
    std::string content;
    slu::internal::Failure failure;
    EXPECT_FALSE(get_content(c.line, &content, &failure)) << c.line;
    EXPECT_EQ(failure.message, c.message);
    EXPECT_EQ(failure.detail, c.line);
  }
}

}  // namespace

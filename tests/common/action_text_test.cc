/*
 * Checks parse_action_text, which turns one action text into an ActionRecord holding a kind,
 * section, sequence, keyword, name and content. Also checks action_records, which parses a whole
 * table and gives some records a section and sequence taken from their place in it. Each Case
 * lists the expected fields, and expect_record compares every one of them, labelled with the text.
 */
#include "action_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Kind = slu::internal::ActionRecord::Kind;

// -1 marks a number that the form doesn't carry; text only labels failures.
struct Case {
  std::string text;
  Kind kind;
  int section, sequence, keyword;
  std::string name, content;
};

// Each field is checked separately, so one row can report several mismatches and always names its
// text.
void expect_record(const slu::internal::ActionRecord &got, const Case &c) {
  EXPECT_EQ(got.kind, c.kind) << c.text;
  EXPECT_EQ(got.section, c.section) << c.text;
  EXPECT_EQ(got.sequence, c.sequence) << c.text;
  EXPECT_EQ(got.keyword, c.keyword) << c.text;
  EXPECT_EQ(got.name, c.name) << c.text;
  EXPECT_EQ(got.content, c.content) << c.text;
}

TEST(ParseActionText, EveryFormOfTheCompiler) {
  // Expected by these rows: change_section with a nonzero first number is a section start, with 0
  // a section end, and "close" with empty content is kClose. Words of action and section content
  // get "_" turned to spaces, while slot content keeps it. An end marker counts only when its
  // number equals the sequence or section field; otherwise it is a keyword. A trailing blank, a
  // non-digit or a missing argument makes the whole text a sequence action.
  const Case cases[] = {
      {"change_section(1,\"greet\",\"good_morning\")", Kind::kSectionStart, 1, -1, -1, "greet",
       "good morning"},
      {"change_section(0,\"order_done\",\"that_is_all\")", Kind::kSectionEnd, 0, -1, -1,
       "order_done", "that is all"},
      {"change_section(0,\"close\",\"\")", Kind::kClose, 0, -1, -1, "close", ""},
      {"change_section(-3,\"a\",\"b\")", Kind::kSectionStart, -3, -1, -1, "a", "b"},
      // Names keep their "_"; the words get their spaces back.
      {"action(1,2,7,\"lights_on\",\"turn_on_the_lights\")", Kind::kKeyword, 1, 2, 7,
       "lights_on", "turn on the lights"},
      {"action(1,1,2,\"#end\",\"nothing_else\")", Kind::kKeyword, 1, 1, 2, "#end", "nothing else"},
      // A content may hold double quotes and commas.
      {"action(2,1,4,\"say\",\"a_\\\"quoted\\\",_word\")", Kind::kKeyword, 2, 1, 4, "say",
       "a \\\"quoted\\\", word"},
      {"action(1,1,3,\"#ENDSEQUENCE(1)\",\"\")", Kind::kEndOfSequence, 1, 1, 3, "#ENDSEQUENCE(1)", ""},
      {"action(1,2,8,\"#ENDSECTION(1)\",\"\")", Kind::kEndOfSection, 1, 2, 8, "#ENDSECTION(1)", ""},
      // The number must be the text's own: else it is a keyword's name.
      {"action(1,2,8,\"#ENDSEQUENCE(1)\",\"\")", Kind::kKeyword, 1, 2, 8, "#ENDSEQUENCE(1)", ""},
      {"slot(7,\"room\",\"living_room\")", Kind::kSlot, -1, -1, 7, "room", "living_room"},
      {"slot(9,\"number\",\"\")", Kind::kSlot, -1, -1, 9, "number", ""},
      {"end_slot(7,\"room\")", Kind::kEndSlot, -1, -1, 7, "room", ""},
      // Anything else is a sequence action, named by its whole text.
      {"take my order", Kind::kSequence, -1, -1, -1, "take my order", ""},
      {"action(1,x,2,\"a\",\"b\")", Kind::kSequence, -1, -1, -1, "action(1,x,2,\"a\",\"b\")", ""},
      {"action(1,1,2,\"a\",\"b\") ", Kind::kSequence, -1, -1, -1, "action(1,1,2,\"a\",\"b\") ", ""},
      {"change_section(1,\"a\")", Kind::kSequence, -1, -1, -1, "change_section(1,\"a\")", ""},
      {"slot(1,\"a\")", Kind::kSequence, -1, -1, -1, "slot(1,\"a\")", ""},
  };
  // Each text is parsed alone, with no table around it.
  for (const Case &c : cases) expect_record(slu::internal::parse_action_text(c.text), c);
}

// The table of tests/compiler/cases/dialogue_two_sections, as the compiler
// writes it.
TEST(ActionRecords, SequenceActionsAndSectionEndsGetTheirPlace) {
  const std::vector<slu::internal::ActionEntry> entries = {
      {"<epsilon>", 0},
      {"<joker>", 1},
      {"change_section(1,\"ouvrir\",\"bonjour\")", 2},
      {"change_section(0,\"fermer\",\"au_revoir\")", 3},
      {"accueil", 4},
      {"action(1,1,0,\"nom\",\"je_suis\")", 5},
      {"action(1,1,1,\"#end\",\"merci\")", 6},
      {"action(1,1,2,\"#ENDSEQUENCE(1)\",\"\")", 7},
      {"action(1,2,2,\"couleur\",\"rouge\")", 8},
      {"action(1,2,3,\"#end\",\"fini\")", 9},
      {"action(1,2,4,\"#ENDSEQUENCE(2)\",\"\")", 10},
      {"action(1,2,4,\"#ENDSECTION(1)\",\"\")", 11},
      {"change_section(0,\"close\",\"\")", 12},
      {"change_section(2,\"s2\",\"deux\")", 13},
      {"change_section(0,\"e2\",\"stop\")", 14},
      {"suite", 15},  // a sequence action of section 2 (not in the case)
      {"action(2,1,4,\"x\",\"un_deux_trois\")", 16},
      {"action(2,1,5,\"#ENDSEQUENCE(1)\",\"\")", 17},
      {"action(2,1,6,\"#ENDSECTION(2)\",\"\")", 18},
      {"trailing", 19},  // nothing after it
  };
  // One record per entry, in the same order, so records[i] describes entries[i].
  const std::vector<slu::internal::ActionRecord> records = slu::internal::action_records(entries);
  ASSERT_EQ(records.size(), entries.size());
  // <epsilon> stands before any section start and keeps -1 in section and sequence.
  expect_record(records[0], {"<epsilon>", Kind::kSequence, -1, -1, -1, "<epsilon>", ""});
  // Parsed alone, "fermer" would have section 0. In the table it takes section 1, which is the
  // section of the start in entry 2.
  expect_record(records[3], {"fermer", Kind::kSectionEnd, 1, -1, -1, "fermer", "au revoir"});
  // "accueil" gets section 1 and sequence 1, matching the action(1,1,...) entries that follow it.
  expect_record(records[4], {"accueil", Kind::kSequence, 1, 1, -1, "accueil", ""});
  expect_record(records[12], {"close", Kind::kClose, 0, -1, -1, "close", ""});
  expect_record(records[14], {"e2", Kind::kSectionEnd, 2, -1, -1, "e2", "stop"});
  // "suite" likewise takes section 2, sequence 1 from action(2,1,...) after it, while "trailing",
  // with nothing after it, keeps -1.
  expect_record(records[15], {"suite", Kind::kSequence, 2, 1, -1, "suite", ""});
  expect_record(records[19], {"trailing", Kind::kSequence, -1, -1, -1, "trailing", ""});
}

}  // namespace

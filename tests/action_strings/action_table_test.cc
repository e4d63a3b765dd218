// Reading the compiler's action table into the producer's action list.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "slu_action_strings.h"
#include "test_support.h"

namespace {

using namespace slu::internal::action_strings;

using test_support::ScratchDir;
using test_support::write_file;

// A plain copy of an action's text, section and code; operator== and PrintTo below let EXPECT_EQ
// compare whole tables and print both sides when they differ.
struct Entry {
  std::string text;
  int32_t section;
  int32_t code;
  bool operator==(const Entry &o) const {
    return text == o.text && section == o.section && code == o.code;
  }
};

// gtest finds this overload by argument-dependent lookup because it sits in the same namespace as
// Entry; without it a failing comparison would print raw bytes instead of {text, section, code}.
void PrintTo(const Entry &e, std::ostream *os) {
  *os << "{" << e.text << ", " << e.section << ", " << e.code << "}";
}

// Keeps the list's order, so each test checks both which lines were kept and their sequence.
std::vector<Entry> entries_of(const ActionList &actions) {
  std::vector<Entry> entries;
  for (const Action &action : actions)
    entries.push_back({action.text, action.section, action.code});
  return entries;
}

// Line i is "action(1,i) i+2": i = 0 gives "action(1,0) 2" and i = 1998 gives "action(1,1998)
// 2000", so every line parses to section 1 and a code two above its index.
std::string action_lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "action(1," + std::to_string(i) + ") " + std::to_string(i + 2) +
            "\n";
  }
  return text;
}

class ActionTable : public ::testing::Test {
 protected:
  // Loads `text` as the action table; true when it loads.
  bool load(const std::string &text) {
    // Every load rewrites the same file, and actions_ and failure_ live for the whole test, so a
    // later load in one test reads the new text into the same list.
    const std::string path = dir_ / "dico_action.txt";
    write_file(path, text);
    return load_action(path.c_str(), &actions_, &failure_);
  }
  std::vector<Entry> table() const { return entries_of(actions_); }
  ScratchDir dir_;
  ActionList actions_;
  slu::internal::Failure failure_;
};

// Only lines holding "action(" reach the table; the epsilon, joker, change_section and
// sequence-action lines are passed over. The section is the number right after "action(", so
// "action(2,1,4,...) 8" gives section 2 and code 8.
TEST_F(ActionTable, CompilerTableKeepsTheActionLinesInOrder) {
  load(
      "<epsilon> 0\n"
      "<joker> 1\n"
      "change_section(1,\"ouvrir\",\"bonjour\") 2\n"
      "change_section(0,\"fermer\",\"au_revoir\") 3\n"
      "ask for a colour 4\n"  // a sequence action, written as is
      "action(1,1,0,\"nom\",\"je_suis\") 5\n"
      "action(1,1,1,\"#ENDSEQUENCE(1)\",\"\") 6\n"
      "change_section(0,\"close\",\"\") 7\n"
      "action(2,1,4,\"x\",\"un_deux_trois\") 8\n"
      "action(1,2,4,\"#ENDSECTION(1)\",\"\") 9\n");
  EXPECT_EQ(table(), (std::vector<Entry>{
                         {"action(1,1,0,\"nom\",\"je_suis\")", 1, 5},
                         {"action(1,1,1,\"#ENDSEQUENCE(1)\",\"\")", 1, 6},
                         {"action(2,1,4,\"x\",\"un_deux_trois\")", 2, 8},
                         {"action(1,2,4,\"#ENDSECTION(1)\",\"\")", 1, 9},
                     }));
}

// The text runs to the first space and the code is the number after the spaces. Whatever follows
// the code is ignored, be it a carriage return, more tokens or letters, and so is everything after
// a NUL on its line. The section is read from the digits, sign included, right after "action(" and
// stops at any other character.
TEST_F(ActionTable, LineForms) {
  // text is a std::string so a case may hold a NUL: the length 31 given in the NUL case keeps the
  // bytes after it, which a C string would cut off.
  struct Case {
    const char *name;
    std::string text;
    std::vector<Entry> entries;
  } cases[] = {
      {"no action line at all", "<epsilon> 0\n<joker> 1\nwhat\tever\n\n", {}},
      {"empty file", "", {}},
      {"section number alone", "action(3 17\n", {{"action(3", 3, 17}}},
      {"no comma after the section", "action(7) 4\n", {{"action(7)", 7, 4}}},
      {"negative numbers", "action(-2,0) -5\n", {{"action(-2,0)", -2, -5}}},
      {"carriage return stays after the code",
       "action(1,\"a\") 5\r\n",
       {{"action(1,\"a\")", 1, 5}}},
      {"runs of spaces and further tokens", "action(4,x)   6 junk more\n", {{"action(4,x)", 4, 6}}},
      {"trailing text after the code", "action(4,x) 6abc\n", {{"action(4,x)", 4, 6}}},
      {"last line without newline", "action(9) 11", {{"action(9)", 9, 11}}},
      {"a NUL byte ends the line",
       std::string("action(2) 6\0junk 9\naction(3) 7\n", 31),
       {{"action(2)", 2, 6}, {"action(3)", 3, 7}}},
      {"a line longer than the buffer comes in parts",
       std::string(slu::internal::kLineBuffer - 1, 'x') + "action(5) 3\n",
       {{"action(5)", 5, 3}}},
  };
  // In the buffer case kLineBuffer - 1 letters fill one read, so the rest of that line, "action(5)
  // 3", is read as a line of its own and kept.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // ASSERT ends the loop at the first case that fails to load and prints the failure's message
    // and detail.
    ASSERT_TRUE(load(c.text)) << failure_.message << failure_.detail;
    EXPECT_EQ(table(), c.entries);
  }
}

TEST_F(ActionTable, HoldsAtMost1999Actions) {
  // MAX_ACTION - 1 action lines are the most that load, since the Errors test shows a full
  // MAX_ACTION lines fail; the last entry comes from i = 1998.
  ASSERT_TRUE(load(action_lines(MAX_ACTION - 1)));
  std::vector<Entry> entries = table();
  ASSERT_EQ(entries.size(), 1999u);
  EXPECT_EQ(entries.back(), (Entry{"action(1,1998)", 1, 2000}));
}

// Only the second load's single line remains, so a load clears what an earlier one read.
TEST_F(ActionTable, AnotherLoadReplacesTheTable) {
  ASSERT_TRUE(load("action(1) 2\naction(1) 3\n"));
  ASSERT_TRUE(load("action(2) 4\n"));
  EXPECT_EQ(table(), (std::vector<Entry>{{"action(2)", 2, 4}}));
}

// The detail is the token the check stopped at: the whole text when a tab joins it to the code,
// "x5" for a bad code. With MAX_ACTION action lines the capacity error comes only at end of file,
// even after a non-action line. Line MAX_ACTION is still format-checked, and line MAX_ACTION + 1
// fails on capacity before its format is read.
TEST_F(ActionTable, Errors) {
  struct Case {
    const char *name;
    std::string text;
    const char *message;
    std::string detail;
  } cases[] = {
      {"tab between text and code",
       "<epsilon> 0\naction(1,1,0,\"a\",\"b\")\t5\n", "bad format:",
       "action(1,1,0,\"a\",\"b\")\t5"},
      {"no code", "action(1,2)\n", "bad format:", "action(1,2)"},
      {"leading space", "  action(1,2) 5\n", "bad format:", "  action(1,2)"},
      {"action( inside a section change",
       "change_section(1,\"action(x\",\"y\") 4\n", "bad format:",
       "change_section(1,\"action(x\",\"y\")"},
      {"no section number", "action(x,1) 5\n", "bad format:", "action(x,1)"},
      {"code not a number", "action(1,2) x5\n", "bad format:", "x5"},
      {"a space inside the text", "action(1,1,0,\"a b\",\"c\") 5\n",
       "bad format:", "b\",\"c\")"},
      {"2000 actions fail at the end of the file",
       action_lines(MAX_ACTION) + "<joker> 1\n", "cste MAX_ACTION too small",
       ""},
      {"the 2000th line is still read and checked",
       action_lines(MAX_ACTION - 1) + "action(1,1999)\n", "bad format:",
       "action(1,1999)"},
      {"the 2001st fails before its format is checked",
       action_lines(MAX_ACTION) + "action(bad\n", "cste MAX_ACTION too small",
       ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(load(c.text));
    EXPECT_EQ(failure_.message, c.message);
    EXPECT_EQ(failure_.detail, c.detail);
    EXPECT_FALSE(failure_.whole_line);
  }
}

// A missing file and a folder both give "can't open:" with the path as detail; the loop's second
// path is the scratch folder itself.
TEST_F(ActionTable, FileThatCantBeRead) {
  for (const std::string &path : {dir_ / "none.txt", dir_.path().string()}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(load_action(path.c_str(), &actions_, &failure_));
    EXPECT_EQ(failure_.message, "can't open:");
    EXPECT_EQ(failure_.detail, path);
  }
}

}  // namespace

// The one-action acceptor and the reading of fstprint's lines.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "slu_action_strings.h"
#include "test_support.h"

namespace {

using namespace slu::internal::action_strings;

using test_support::captured;
using test_support::ScratchDir;
using test_support::write_file;

// The chosen action's code labels the arc from state 0 to the final state 1, and the other codes
// of its section loop on state 0; codes 7 and 8, of other sections, never appear in section 1's
// acceptor.
TEST(Acceptor, LoopsOverTheSectionsOtherActionsThenTheChosenOne) {
  // Section 1 has the codes 5, 6 and 9, with actions of sections 2 and 11
  // between them.
  ScratchDir dir;
  const std::string path = dir / "dico_action.txt";
  write_file(path,
             "<epsilon> 0\n<joker> 1\n"
             "action(1,1,0,\"a\",\"x\") 5\n"
             "action(2,1,1,\"b\",\"y\") 7\n"
             "action(1,1,2,\"c\",\"z\") 6\n"
             "action(11,1,3,\"d\",\"w\") 8\n"
             "action(1,2,4,\"e\",\"v\") 9\n");
  slu::internal::Failure failure;
  ActionList actions;
  ASSERT_TRUE(load_action(path.c_str(), &actions, &failure));
  struct Case {
    int section, index;
    const char *acceptor;
  } cases[] = {
      {1, 0, "0\t0\t6\n0\t0\t9\n0\t1\t5\n1\n"},
      {1, 2, "0\t0\t5\n0\t0\t9\n0\t1\t6\n1\n"},
      {1, 4, "0\t0\t5\n0\t0\t6\n0\t1\t9\n1\n"},
      // A section with one action.
      {2, 1, "0\t1\t7\n1\n"},
      {11, 3, "0\t1\t8\n1\n"},  // 11 is not 1
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(captured([&](std::FILE *out) {
                print_fst_section(out, actions, c.section, c.index);
              }),
              c.acceptor);
  }
}

TEST(Fields, SplitAtRunsOfBlanks) {
  struct Case {
    std::string line;
    std::vector<std::string> fields;
  } cases[] = {
      {"0\t1\tbonjour\t5\n", {"0", "1", "bonjour", "5"}},
      {"1\t2\tau\t0\t10.5\n", {"1", "2", "au", "0", "10.5"}},
      {"3\n", {"3"}},
      {"3\t100\n", {"3", "100"}},
      {"  \t0 \r\t 1\r\r x  \r\n", {"0", "1", "x"}},
      {"\n", {}},
      {"", {}},
      {"a b c d e f g h i j k l", {"a", "b", "c", "d", "e", "f", "g", "h", "i"}},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.line);
    char *fields[MAX_LINE_FIELD];
    // split_fields works on a writable buffer and the fields are read from it, so each case gets
    // its own copy.
    std::string line = c.line;
    int count = split_fields(line.data(), fields);
    std::vector<std::string> got;
    for (int i = 0; i < count; ++i) got.push_back(fields[i]);
    EXPECT_EQ(got, c.fields);
    // Even the twelve-word line, cut to nine fields, stays below MAX_LINE_FIELD, leaving room for
    // the null after the last field.
    ASSERT_LT(count, MAX_LINE_FIELD);
    // Runs of spaces, tabs, carriage returns and newlines count as one separator, and an empty or
    // blank line gives no field.
    EXPECT_EQ(fields[count], nullptr);
  }
}

}  // namespace

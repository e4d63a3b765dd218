// --expect: the lines of an utterances file, expectations met as a
// subsequence or exactly, and the report of a failure.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expect.h"

namespace {

slu::Understanding with_actions(const std::vector<std::string> &texts) {
  slu::Understanding u;
  slu::Analysis &a = u.analyses.emplace_back();
  for (const std::string &t : texts) a.actions.push_back({t, 2, {}});
  return u;
}

TEST(Expect, LinesSubsequencesAndExactActions) {
  slu::Expectation e;
  EXPECT_FALSE(slu::parse_expectation("", &e));
  EXPECT_FALSE(slu::parse_expectation("# a comment\tx", &e));
  ASSERT_TRUE(slu::parse_expectation("a b\tx(1)\t\ty z\t", &e));
  EXPECT_EQ(e.utterance, "a b");
  EXPECT_EQ(e.actions, (std::vector<std::string>{"x(1)", "y z"}));
  ASSERT_TRUE(slu::parse_expectation(" hm ", &e));
  EXPECT_EQ(e.utterance, " hm ");
  EXPECT_TRUE(e.actions.empty());

  const slu::Understanding abc = with_actions({"a", "b", "c"});
  slu::Understanding too_many;
  too_many.error = "more than 59999 words";
  const struct {
    std::vector<std::string> expected;
    const slu::Understanding &got;
    bool some, exact;  // met as a subsequence, met exactly
  } cases[] = {
      {{"a", "b", "c"}, abc, true, true},
      {{"a", "c"}, abc, true, false},
      {{"c", "a"}, abc, false, false},
      {{"a", "a"}, abc, false, false},
      {{}, abc, true, false},
      {{}, slu::Understanding(), true, true},
      {{"a"}, slu::Understanding(), false, false},
      {{}, too_many, false, false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(slu::expectation_met(c.expected, c.got, false), c.some);
    EXPECT_EQ(slu::expectation_met(c.expected, c.got, true), c.exact);
  }
  EXPECT_EQ(slu::expectation_failure("u.txt", 12, {"a b", {"x", "y"}}, with_actions({"x"})),
            "u.txt:12: a b\n  expected: x\ty\n  got:      x\n");
  EXPECT_EQ(slu::expectation_failure("u.txt", 3, {"a", {}}, too_many),
            "u.txt:3: a\n  expected: (nothing)\n  got:      (more than 59999 words)\n");
}

}  // namespace

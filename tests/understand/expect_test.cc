// --expect: the lines of an utterances file, expectations met as a
// subsequence or exactly, actions by text, name and slot values, and the
// report of a failure.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expect.h"

namespace {

// Builds one analysis whose actions carry the given texts, each with code 2; matching in these
// tests goes by text.
slu::Understanding with_actions(const std::vector<std::string> &texts) {
  slu::Understanding u;
  slu::Analysis &a = u.analyses.emplace_back();
  for (const std::string &t : texts) {
    slu::Action &action = a.actions.emplace_back();
    action.text = t;
    action.code = 2;
  }
  return u;
}

TEST(Expect, LinesSubsequencesAndExactActions) {
  slu::internal::Expectation e;
  // Empty lines and lines starting with "#" are not expectations. Otherwise the first tab field is
  // the utterance, kept as is with its blanks, and the non-empty fields after it are the actions.
  EXPECT_FALSE(slu::internal::parse_expectation("", &e));
  EXPECT_FALSE(slu::internal::parse_expectation("# a comment\tx", &e));
  ASSERT_TRUE(slu::internal::parse_expectation("a b\tx(1)\t\ty z\t", &e));
  EXPECT_EQ(e.utterance, "a b");
  EXPECT_EQ(e.actions, (std::vector<std::string>{"x(1)", "y z"}));
  ASSERT_TRUE(slu::internal::parse_expectation(" hm ", &e));
  EXPECT_EQ(e.utterance, " hm ");
  EXPECT_TRUE(e.actions.empty());
  // (nothing) alone expects no action; a line that expects none without
  // saying so, or says it beside actions, can't be checked.
  const char *const no_action =
      "no expected action (a tab before each, or a tab and (nothing) when none is expected)";
  // Each line comes with the actions it should parse to, whether it says (nothing), and the
  // message of expectation_error, where null means the line can be checked.
  const struct {
    std::string line;
    std::vector<std::string> actions;
    bool nothing;
    const char *error;
  } lines[] = {
      {"hm\t(nothing)", {}, true, nullptr},
      {"hm\t\t(nothing)\t", {}, true, nullptr},
      {"hm\tx(1)", {"x(1)"}, false, nullptr},
      {"hm", {}, false, no_action},
      {"hm\t\t", {}, false, no_action},
      {"hm x(1) y(2)", {}, false, no_action},  // tabs that became blanks
      {"hm (nothing)", {}, false, no_action},
      {"hm\t(nothing)\tx(1)", {"(nothing)", "x(1)"}, false, "(nothing) beside expected actions"},
  };
  for (const auto &l : lines) {
    ASSERT_TRUE(slu::internal::parse_expectation(l.line, &e)) << l.line;
    EXPECT_EQ(e.actions, l.actions) << l.line;
    EXPECT_EQ(e.nothing, l.nothing) << l.line;
    const char *error = slu::internal::expectation_error(e);
    EXPECT_EQ(error ? std::string(error) : "", l.error ? std::string(l.error) : "") << l.line;
  }

  // too_many carries an error and no analysis.
  const slu::Understanding abc = with_actions({"a", "b", "c"});
  slu::Understanding too_many;
  too_many.error = "more than 59999 words";
  // With false, the expected actions must appear in order among the actions of the best analysis;
  // with true, they must equal them. An empty expectation is met as a subsequence of any actions
  // but exactly only when there are none. An Understanding with an error meets no expectation.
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
    EXPECT_EQ(slu::internal::expectation_met(c.expected, c.got, false), c.some);
    EXPECT_EQ(slu::internal::expectation_met(c.expected, c.got, true), c.exact);
  }
  // The report gives "file:line: utterance", then the expected actions joined by tabs, then the
  // actions got. No expected action is shown as (nothing), and an error is shown in parentheses.
  EXPECT_EQ(
      slu::internal::expectation_failure("u.txt", 12, {"a b", {"x", "y"}}, with_actions({"x"})),
      "u.txt:12: a b\n  expected: x\ty\n  got:      x\n");
  EXPECT_EQ(slu::internal::expectation_failure("u.txt", 3, {"a", {}}, too_many),
            "u.txt:3: a\n  expected: (nothing)\n  got:      (more than 59999 words)\n");
}

// An action matches its full text, or its name followed by slot=value pairs in any order with
// blanks collapsed. Values are compared as text, so "021" misses 21. An unknown slot name fails, a
// section start matches by its name and not by "hello", and an empty expectation matches nothing.
TEST(Expect, ActionsByTextByNameAndBySlotValues) {
  slu::Action lights;
  lights.text = "action(1,1,4,\"lights_on\",\"turn_on_the_$room_lights\")";
  lights.kind = slu::ActionKind::kKeyword;
  lights.name = "lights_on";
  slu::Slot room;
  room.name = "room";
  room.value = "kitchen";
  slu::Slot number;
  number.name = "number";
  number.is_number = true;
  number.number = 21;
  // A copy of the number slot with its number cleared: a number slot that has no value.
  slu::Slot unread = number;
  unread.name = "level";
  unread.number.reset();
  lights.slots = {room, number, unread};
  slu::Action order;
  order.text = "take my order";
  order.kind = slu::ActionKind::kSequence;
  order.name = "take my order";
  slu::Action start;
  start.text = "change_section(1,\"greet\",\"hello\")";
  start.kind = slu::ActionKind::kSectionStart;
  start.name = "greet";
  slu::Action unknown;
  unknown.text = "42";
  const struct {
    std::string expected;
    const slu::Action &action;
    bool matches;
  } cases[] = {
      {lights.text, lights, true},
      {"lights_on", lights, true},
      {"lights_on room=kitchen", lights, true},
      {"lights_on  number=21 room=kitchen", lights, true},
      {"lights_on room=hall", lights, false},
      {"lights_on number=021", lights, false},
      {"lights_on level=", lights, false},  // a number whose words say none
      {"lights_on colour=red", lights, false},
      {"room=kitchen", lights, false},
      {"lights", lights, false},
      {"action(1,1,5,\"lights_on\",\"turn_on_the_$room_lights\")", lights, false},
      {"take my order", order, true},
      {"take  my order", order, true},
      {"greet", start, true},
      {"hello", start, false},
      {"42", unknown, true},
      {"", unknown, false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(slu::internal::action_matches(c.expected, c.action), c.matches) << c.expected;
  slu::Understanding u;
  u.analyses.push_back({0, {start, lights, order}});
  // Expectations can mix bare names, slot forms and full texts. The exact check fails on one wrong
  // slot value or on a missing action.
  EXPECT_TRUE(slu::internal::expectation_met({"greet", "take my order"}, u, false));
  EXPECT_TRUE(
      slu::internal::expectation_met({"greet", "lights_on room=kitchen", order.text}, u, true));
  EXPECT_FALSE(
      slu::internal::expectation_met({"greet", "lights_on room=hall", order.text}, u, true));
  EXPECT_FALSE(slu::internal::expectation_met({"greet", "lights_on"}, u, true));
}

}  // namespace

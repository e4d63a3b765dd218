/*
 * Turns utterances-file lines into Expectations and checks them against the best analysis of an
 * Understanding. A caller reads a line with parse_expectation, rejects it if expectation_error
 * returns a reason (reported by expectation_line_error), and otherwise calls expectation_met,
 * which compares each expected field with an action through action_matches. A failed check is
 * reported by expectation_failure, which uses best_actions and joined for both sides.
 */
#include "expect.h"

#include <algorithm>

#include "text_scan.h"

namespace slu::internal {

std::vector<std::string> best_actions(const Understanding &understanding) {
  std::vector<std::string> texts;
  if (!understanding.analyses.empty()) {
    for (const Action &action : understanding.analyses.front().actions) texts.push_back(action.text);
  }
  return texts;
}

namespace {

std::string joined(const std::vector<std::string> &actions) {
  return actions.empty() ? kNothingExpected : join_words(actions, "\t");
}

}  // namespace

bool parse_expectation(std::string_view line, Expectation *expectation) {
  if (line.empty() || line.front() == '#') return false;
  // With no tab, substr(0, npos) keeps the whole line as the utterance and actions stays empty,
  // which expectation_error then rejects.
  const std::size_t tab = line.find('\t');
  expectation->utterance = std::string(line.substr(0, tab));
  expectation->actions.clear();
  if (tab != std::string_view::npos) {
    for_each_word(line.substr(tab + 1), "\t",
                  [expectation](std::string_view action) { expectation->actions.emplace_back(action); });
  }
  // "(nothing)" counts only as the sole field; beside other actions it stays in actions for
  // expectation_error to reject.
  expectation->nothing =
      expectation->actions.size() == 1 && expectation->actions.front() == kNothingExpected;
  if (expectation->nothing) expectation->actions.clear();
  return true;
}

bool action_matches(std::string_view expected, const Action &action) {
  if (expected == action.text) return true;
  // The name, then the slot values: the words with "=" at the end.
  std::vector<std::string_view> words;
  for_each_word(expected, " ", [&words](std::string_view word) { words.push_back(word); });
  // Trailing words containing '=' are slots; the rest is the name. For "lights_on room=kitchen",
  // name_words ends at 1. A '=' word before a plain word stays part of the name.
  std::size_t name_words = words.size();
  while (name_words > 0 && words[name_words - 1].find('=') != std::string_view::npos) --name_words;
  // Every word has '=', so there is no name to compare.
  if (name_words == 0) return false;
  std::string name(words[0]);
  for (std::size_t i = 1; i < name_words; ++i) name.append(" ").append(words[i]);
  if (action.kind == ActionKind::kUnknown || name != action.name) return false;
  for (std::size_t i = name_words; i < words.size(); ++i) {
    const std::size_t equals = words[i].find('=');
    const std::string_view slot_name = words[i].substr(0, equals);
    const std::string_view value = words[i].substr(equals + 1);
    const bool found = std::any_of(action.slots.begin(), action.slots.end(), [&](const Slot &slot) {
      if (slot.name != slot_name) return false;
      if (!slot.is_number) return slot.value == value;
      // A number slot with no number never matches; the expected value must be the decimal
      // exactly, so "021" fails against 21.
      return slot.number && std::to_string(*slot.number) == value;
    });
    if (!found) return false;
  }
  return true;
}

const char *expectation_error(const Expectation &expectation) {
  if (expectation.actions.empty() && !expectation.nothing)
    return "no expected action (a tab before each, or a tab and (nothing) when none is expected)";
  for (const std::string &action : expectation.actions) {
    if (action == kNothingExpected) return "(nothing) beside expected actions";
  }
  return nullptr;
}

bool expectation_met(const std::vector<std::string> &expected, const Understanding &understanding,
                     bool exact) {
  if (!understanding.error.empty()) return false;
  // Static, so the reference stays valid when there is no analysis.
  static const std::vector<Action> kNone;
  const std::vector<Action> &got =
      understanding.analyses.empty() ? kNone : understanding.analyses.front().actions;
  if (exact) {
    return got.size() == expected.size() &&
           std::equal(expected.begin(), expected.end(), got.begin(),
                      [](const std::string &e, const Action &a) { return action_matches(e, a); });
  }
  // Greedy in-order subsequence match: expected [a, c] against got [a, b, c] moves next 0→1 at a,
  // stays at b, reaches 2 at c. An empty list is always met.
  std::size_t next = 0;  // the next expected action to find
  for (const Action &action : got) {
    if (next < expected.size() && action_matches(expected[next], action)) ++next;
  }
  return next == expected.size();
}

std::string expectation_line_error(const std::string &file, long line,
                                   const Expectation &expectation, const char *why) {
  return file + ":" + std::to_string(line) + ": " + expectation.utterance + "\n  error: " + why +
         "\n";
}

std::string expectation_failure(const std::string &file, long line, const Expectation &expectation,
                                const Understanding &understanding) {
  // An error is shown in parentheses in place of actions, so it can't be mistaken for an action
  // field.
  const std::string got = understanding.error.empty() ? joined(best_actions(understanding))
                                                      : "(" + understanding.error + ")";
  return file + ":" + std::to_string(line) + ": " + expectation.utterance +
         "\n  expected: " + joined(expectation.actions) + "\n  got:      " + got + "\n";
}

}  // namespace slu::internal

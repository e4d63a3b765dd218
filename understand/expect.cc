#include "expect.h"

#include "text_scan.h"

namespace slu {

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
  const std::size_t tab = line.find('\t');
  expectation->utterance = std::string(line.substr(0, tab));
  expectation->actions.clear();
  if (tab != std::string_view::npos) {
    for_each_word(line.substr(tab + 1), "\t",
                  [expectation](std::string_view action) { expectation->actions.emplace_back(action); });
  }
  expectation->nothing =
      expectation->actions.size() == 1 && expectation->actions.front() == kNothingExpected;
  if (expectation->nothing) expectation->actions.clear();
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
  const std::vector<std::string> got = best_actions(understanding);
  if (exact) return got == expected;
  std::size_t next = 0;  // the next expected action to find
  for (const std::string &action : got) {
    if (next < expected.size() && action == expected[next]) ++next;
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
  const std::string got = understanding.error.empty() ? joined(best_actions(understanding))
                                                      : "(" + understanding.error + ")";
  return file + ":" + std::to_string(line) + ": " + expectation.utterance +
         "\n  expected: " + joined(expectation.actions) + "\n  got:      " + got + "\n";
}

}  // namespace slu

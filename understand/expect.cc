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
  return actions.empty() ? "(nothing)" : join_words(actions, "\t");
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
  return true;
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

std::string expectation_failure(const std::string &file, long line, const Expectation &expectation,
                                const Understanding &understanding) {
  const std::string got = understanding.error.empty() ? joined(best_actions(understanding))
                                                      : "(" + understanding.error + ")";
  return file + ":" + std::to_string(line) + ": " + expectation.utterance +
         "\n  expected: " + joined(expectation.actions) + "\n  got:      " + got + "\n";
}

}  // namespace slu

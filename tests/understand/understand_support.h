// What the tests of slu_understand and of its library share: the test
// models and the utterances of an utterances file.
#ifndef TESTS_UNDERSTAND_UNDERSTAND_SUPPORT_H
#define TESTS_UNDERSTAND_UNDERSTAND_SUPPORT_H

#include <string>
#include <vector>

#include "expect.h"
#include "test_support.h"

namespace understand_test {

// The prefix of a grammar of the test models (test_models).
inline std::string model_prefix(const std::string &name) {
  return std::string(MODELS_DIR) + "/" + name;
}

// The utterances (first field) of an utterances file.
inline std::vector<std::string> utterances_of(const std::string &path) {
  std::vector<std::string> utterances;
  for (const std::string &line : test_support::lines_of(test_support::read_file(path))) {
    slu::Expectation e;
    if (slu::parse_expectation(line, &e)) utterances.push_back(e.utterance);
  }
  return utterances;
}

}  // namespace understand_test

#endif  // TESTS_UNDERSTAND_UNDERSTAND_SUPPORT_H

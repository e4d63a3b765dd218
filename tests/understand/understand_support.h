// What the tests of slu_understand and of its library share: the test
// models, the utterances of an utterances file, and argument lists joined.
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

// a followed by b.
inline std::vector<std::string> operator+(std::vector<std::string> a,
                                          const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The utterances (first field) of an utterances file.
inline std::vector<std::string> utterances_of(const std::string &path) {
  std::vector<std::string> utterances;
  for (const std::string &line : test_support::lines_of(test_support::read_file(path))) {
    slu::internal::Expectation e;
    if (slu::internal::parse_expectation(line, &e)) utterances.push_back(e.utterance);
  }
  return utterances;
}

}  // namespace understand_test

#endif  // TESTS_UNDERSTAND_UNDERSTAND_SUPPORT_H

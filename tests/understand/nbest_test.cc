// N-best understanding: a list of one hypothesis is today's analysis on
// every example utterance; the choice among several (duplicates merged,
// posteriors, the preference for an intent); the JSON lines read by
// --input nbest-json.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "nbest_input.h"
#include "slu/understand.h"
#include "test_support.h"
#include "understand_support.h"

namespace {

namespace fs = std::filesystem;
using understand_test::model_prefix;
using understand_test::utterances_of;

// Loads the compiled grammar `name` through its file prefix. On failure it records a test failure
// that carries the load error's message and detail, then returns null, so each caller must still
// ASSERT_TRUE before using the result.
std::unique_ptr<slu::Understander> load(const std::string &name) {
  slu::LoadError error;
  auto understander =
      slu::Understander::load(slu::ModelFiles::from_prefix(model_prefix(name)), {}, &error);
  EXPECT_TRUE(understander) << error.message << " " << error.detail;
  return understander;
}

// Compares two understandings. For each analysis it checks the count, then the cost, action texts,
// action words and the number of slots per action. Slot contents are not compared. The size
// ASSERTs stop the loops before they could index past the shorter list. `what` labels every
// failure with the grammar and utterance.
void expect_same(const slu::Understanding &a, const slu::Understanding &b, const std::string &what) {
  ASSERT_EQ(a.analyses.size(), b.analyses.size()) << what;
  for (std::size_t i = 0; i < a.analyses.size(); ++i) {
    EXPECT_EQ(a.analyses[i].cost, b.analyses[i].cost) << what;
    ASSERT_EQ(a.analyses[i].actions.size(), b.analyses[i].actions.size()) << what;
    for (std::size_t j = 0; j < a.analyses[i].actions.size(); ++j) {
      const slu::Action &x = a.analyses[i].actions[j], &y = b.analyses[i].actions[j];
      EXPECT_EQ(x.text, y.text) << what;
      EXPECT_EQ(x.words, y.words) << what;
      EXPECT_EQ(x.slots.size(), y.slots.size()) << what;
    }
  }
  EXPECT_EQ(a.words, b.words) << what;
  EXPECT_EQ(a.error, b.error) << what;
  EXPECT_EQ(a.budget_reached, b.budget_reached) << what;
}

// Every grammar in EXAMPLES_DIR that has an .utterances file is loaded by its stem name. Each
// utterance goes in as the only hypothesis, with an arbitrary score. The list must choose it, give
// it posterior exactly 1, and understand it just as understand_line does under the same request.
TEST(Nbest, OneHypothesisIsUnderstoodExactlyAsItsLineOnEveryExampleUtterance) {
  int utterances = 0;
  for (const auto &entry : fs::directory_iterator(EXAMPLES_DIR)) {
    if (entry.path().extension() != ".utterances") continue;
    const std::string name = entry.path().stem().string();
    const auto understander = load(name);
    ASSERT_TRUE(understander);
    slu::Request request;
    // Three analyses per utterance, so the comparison also covers the order and costs beyond the
    // best one.
    request.nbest = 3;
    for (const std::string &utterance : utterances_of(entry.path().string())) {
      const slu::NbestUnderstanding nbest =
          understander->understand_nbest({{utterance, -12.5}}, request);
      ASSERT_EQ(nbest.chosen, 0) << utterance;
      ASSERT_EQ(nbest.hypotheses.size(), 1u);
      EXPECT_EQ(nbest.hypotheses[0].text, utterance);
      EXPECT_EQ(nbest.hypotheses[0].posterior, 1.0);
      expect_same(nbest.hypotheses[0].understanding,
                  understander->understand_line(utterance, request), name + ": " + utterance);
      ++utterances;
    }
  }
  // Guards against a vacuous pass: an empty or wrong EXAMPLES_DIR would loop zero times, so more
  // than 70 utterances must have been checked.
  EXPECT_GT(utterances, 70);
}

// The smart home grammar: "turn on the kitchen lights" has an intent (cost
// 101), "... please" too at a higher cost (251, a word left over), "turn
// on the kitchen" none (551), "hey house" only a section's start (0).
TEST(Nbest, ChoosesByTheWeightedTotal) {
  const auto understander = load("smart_home");
  ASSERT_TRUE(understander);
  const slu::NbestWeights by_default;
  // Scale 1 with the understanding and incomplete weights at zero leaves only the recogniser's
  // scores, so the first case takes -1 over -2.
  slu::NbestWeights recogniser_only;
  recogniser_only.scale = 1;
  recogniser_only.understanding = recogniser_only.incomplete = 0;
  // The same weights plus an incomplete weight of 4. The cases below show that this prefers the
  // hypothesis with an intent over a score gap of 1 (-1 vs -2), but not over a gap of 39 (-1 vs
  // -40).
  slu::NbestWeights posterior_and_intent = recogniser_only;
  posterior_and_intent.incomplete = 4;
  struct Case {
    const char *what;
    slu::NbestWeights weights;
    std::vector<slu::Hypothesis> hypotheses;
    int chosen;
  };
  const Case cases[] = {
      {"the recogniser alone: its best", recogniser_only,
       {{"turn on the kitchen", -1}, {"turn on the kitchen lights", -2}}, 0},
      {"an intent a little less likely", posterior_and_intent,
       {{"turn on the kitchen", -1}, {"turn on the kitchen lights", -2}}, 1},
      {"an intent far less likely", posterior_and_intent,
       {{"turn on the kitchen", -1}, {"turn on the kitchen lights", -40}}, 0},
      {"a section start only is no intent", by_default,
       {{"hey house", -1}, {"hey house turn off the bedroom lights", -2.5}}, 1},
      {"the words the grammar explains", by_default,
       {{"turn on the kitchen lights please", -1}, {"turn on the kitchen lights", -3}}, 1},
      {"none with an intent: the lower cost", by_default,
       {{"turn on the kitchen", -1}, {"hey house", -3}}, 1},
      {"equal totals: the first", by_default, {{"warmer", -2}, {"cooler", -2}}, 0},
  };
  // Whatever the weights, the chosen index must match and the posteriors of the hypotheses kept
  // must sum to 1 within 1e-12.
  for (const Case &c : cases) {
    const slu::NbestUnderstanding nbest = understander->understand_nbest(c.hypotheses, {}, c.weights);
    EXPECT_EQ(nbest.chosen, c.chosen) << c.what;
    double sum = 0;
    for (const slu::UnderstoodHypothesis &h : nbest.hypotheses) sum += h.posterior;
    EXPECT_NEAR(sum, 1.0, 1e-12) << c.what;
  }
  // An empty list, with the default request and weights, chooses nothing: chosen is -1.
  EXPECT_EQ(understander->understand_nbest({}).chosen, -1);
}

TEST(Nbest, DuplicatesAreMergedIntoTheFirstWithTheBestScore) {
  const auto understander = load("smart_home");
  ASSERT_TRUE(understander);
  // The third hypothesis differs from the first only in blanks and a tab, so it merges into
  // position 0 and brings its score of 0.5. The second "warmer" merges into the first one and
  // keeps -2, its better score, over -7.
  const slu::NbestUnderstanding nbest = understander->understand_nbest(
      {{"turn on the kitchen", -1}, {"warmer", -2}, {" turn  on the\tkitchen ", 0.5},
       {"warmer", -7}});
  ASSERT_EQ(nbest.hypotheses.size(), 2u);
  EXPECT_EQ(nbest.hypotheses[0].text, "turn on the kitchen");
  EXPECT_EQ(nbest.hypotheses[0].score, 0.5);
  EXPECT_EQ(nbest.hypotheses[1].score, -2);
  // With two hypotheses scored 0.5 and -2, the first's posterior is the logistic of their 2.5 gap
  // times the default scale, 1/(1+exp(-2.5·scale)).
  const double scale = slu::NbestWeights().scale;
  EXPECT_NEAR(nbest.hypotheses[0].posterior, 1 / (1 + std::exp(-2.5 * scale)), 1e-12);
  // "turn on the kitchen" has no intent, so it is incomplete. "warmer" is complete, and under the
  // default weights it is chosen despite its lower score.
  EXPECT_FALSE(nbest.hypotheses[0].complete);
  EXPECT_TRUE(nbest.hypotheses[1].complete);
  EXPECT_EQ(nbest.chosen, 1);
}

TEST(NbestInput, ReadsTheRecognisersFormsAndSaysWhatIsWrong) {
  struct Case {
    const char *line;
    std::vector<slu::Hypothesis> hypotheses;
    const char *error;  // null: read
  };
  // Three accepted forms: "alternatives" with "confidence", "hypotheses" with "score", and a bare
  // "text". A missing score reads as 0. Key order and extra fields such as "id" do not matter. An
  // empty list is read without error and yields no hypotheses.
  const Case cases[] = {
      {R"({"alternatives":[{"confidence":351.5,"text":"turn on"},{"text":"turn off","confidence":2}]})",
       {{"turn on", 351.5}, {"turn off", 2}}, nullptr},
      {R"({"hypotheses":[{"text":"warmer","score":-10},{"text":"cooler"}],"id":3})",
       {{"warmer", -10}, {"cooler", 0}}, nullptr},
      {R"({"text":"warmer please"})", {{"warmer please", 0}}, nullptr},
      {R"({"alternatives":[]})", {}, nullptr},
      {"warmer please", {}, "not a JSON object"},
      {"[1,2]", {}, "not a JSON object"},
      {R"({"result":[]})", {}, R"(no "alternatives", "hypotheses" or "text")"},
      {R"({"alternatives":{"text":"a"}})", {}, "the list of hypotheses is not an array"},
      {R"({"hypotheses":[{"score":1}]})", {}, "a hypothesis without text"},
      {R"({"hypotheses":[{"text":"a","score":"high"}]})", {},
       "a hypothesis whose score is not a number"},
  };
  for (const Case &c : cases) {
    std::vector<slu::Hypothesis> read;
    std::string error;
    // `ok` must be true exactly when no error is expected. On failure the error text must match
    // word for word, and whatever was read is not checked.
    const bool ok = slu::internal::parse_nbest_line(c.line, &read, &error);
    EXPECT_EQ(ok, c.error == nullptr) << c.line;
    if (!ok) {
      EXPECT_EQ(error, c.error) << c.line;
      continue;
    }
    ASSERT_EQ(read.size(), c.hypotheses.size()) << c.line;
    for (std::size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i].text, c.hypotheses[i].text) << c.line;
      EXPECT_EQ(read[i].score, c.hypotheses[i].score) << c.line;
    }
  }
}

// The program: each line's hypotheses, the chosen one's text and
// analyses; a line that is no list is an error line; the same list in
// --expect.
TEST(NbestInput, ProgramWritesTheChoiceAndTheHypothesesUsed) {
  test_support::ScratchDir dir;
  // Two input lines: an N-best list whose third hypothesis differs from the first only by a
  // doubled blank, and a plain-text line that is not JSON.
  const std::string input =
      R"({"alternatives":[{"text":"turn on the kitchen","confidence":-1},)"
      R"({"text":"turn on the kitchen lights","confidence":-2},)"
      R"({"text":"turn on the  kitchen","confidence":-3}]})"
      "\nwarmer please\n";
  const auto run = test_support::run_program(
      SLU_UNDERSTAND, {"--model", model_prefix("smart_home"), "--input", "nbest-json"},
      dir.path().string(), input);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = test_support::lines_of(run.out);
  // One output line per input line, the bad one included.
  ASSERT_EQ(lines.size(), 2u);
  const nlohmann::json first = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(first["line"], 1);
  EXPECT_EQ(first["chosen"], 1);
  EXPECT_EQ(first["text"], "turn on the kitchen lights");
  // The doubled-blank hypothesis merged into the first, leaving two. The chosen one is index 1,
  // the only complete hypothesis, and its text and analyses are the ones written.
  ASSERT_EQ(first["hypotheses"].size(), 2u);
  EXPECT_EQ(first["hypotheses"][0]["complete"], false);
  EXPECT_EQ(first["hypotheses"][1]["complete"], true);
  EXPECT_EQ(first["analyses"][0]["actions"][0]["name"], "lights_on");
  // A line that cannot be parsed becomes an answer with its line number, empty analyses and the
  // parser's error after "not an N-best list: ". Status stays 0.
  EXPECT_EQ(nlohmann::json::parse(lines[1]),
            nlohmann::json::parse(R"({"line":2,"analyses":[],"error":"not an N-best list: not a JSON object"})"));

  // Each expectation line holds a JSON list, a tab, then the expected actions. The first line must
  // pass and the second, expecting warmer for "cooler", must fail.
  test_support::write_file(dir / "expect.tsv",
                           R"({"hypotheses":[{"text":"turn on the kitchen","score":0},)"
                           R"({"text":"switch on the study lights","score":-1}]})"
                           "\tlights_on room=office\n"
                           R"({"text":"cooler"})" "\twarmer\n");
  const auto checked = test_support::run_program(
      SLU_UNDERSTAND,
      {"--model", model_prefix("smart_home"), "--input", "nbest-json", "--expect", "expect.tsv"},
      dir.path().string());
  // Any failed expectation makes the exit status 1. Each failure is reported as file:line,
  // followed by the pass and fail totals.
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(checked.out.find("expect.tsv:2: "), std::string::npos) << checked.out;
  EXPECT_EQ(checked.out.find("expect.tsv:1: "), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("1 passed, 1 failed\n"), std::string::npos) << checked.out;
}

}  // namespace

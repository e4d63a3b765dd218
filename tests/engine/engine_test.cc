// The engine in process: input cleaning, init_slu's failures, and run_slu
// on the model of fixture/two_sections.xml (built by the test
// engine_fixture_model). Its lexicon calls resolve to this program's copy of
// zeb_liblex, exported as quiro_slu exports it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "slu_engine.h"
#include "text_scan.h"
#include "understand.h"

namespace {

using quiro::clean_input;
using quiro::CleanInput;

const std::string kPrefix = MODEL_PREFIX;
const std::string kWords = kPrefix + "_dico_word.txt";
const std::string kActions = kPrefix + "_dico_action.txt";
const std::string kModel = kPrefix + "_model.fst";
const std::string kClean = kPrefix + "_clean.fst";

TEST(CleanInput, UnknownRunsBecomeOneJokerAndAFinalJokerIsDropped) {
  const std::map<std::string, int> known = {{"a", 2}, {"b", 3}, {"<joker>", 1}};
  const auto lookup = [&known](const std::string &w) {
    const auto it = known.find(w);
    return it == known.end() ? -1 : it->second;
  };
  const struct {
    std::vector<std::string> words;
    std::vector<int> labels;
    std::vector<std::pair<int, int>> spans;
  } cases[] = {
      {{}, {}, {}},
      {{"x"}, {}, {}},
      {{"a"}, {2}, {{0, 1}}},
      {{"x", "y", "a"}, {1, 2}, {{0, 2}, {2, 3}}},
      {{"a", "x", "b", "y", "z"}, {2, 1, 3}, {{0, 1}, {1, 2}, {2, 3}}},
      // "<joker>" said by the user is an unknown word like any other.
      {{"a", "<joker>", "x", "b"}, {2, 1, 3}, {{0, 1}, {1, 3}, {3, 4}}},
  };
  for (const auto &c : cases) {
    const CleanInput in = clean_input(c.words, lookup);
    EXPECT_EQ(in.labels, c.labels);
    EXPECT_EQ(in.spans, c.spans);
    EXPECT_EQ(in.words, c.words);
  }
}

std::string write_scratch(const std::string &name, const std::string &text) {
  const std::string path = std::string(SCRATCH_DIR) + "/" + name;
  std::ofstream(path) << text;
  return path;
}

// A model whose best paths all share one action sequence: every word has two
// arcs without action (costs 0 and 1) and one with action 5 (cost 100). The
// 2^20 paths without action all come before any path with one, more than the
// listing of paths takes, so the second sequence is found by the exact search.
TEST(Understand, DistinctSequencesBehindMoreSharedPathsThanAreListed) {
  using fst::StdArc;
  fst::StdVectorFst model;
  model.AddState();
  model.SetStart(0);
  model.SetFinal(0, StdArc::Weight::One());
  for (const auto &[action, cost] : {std::pair<int, float>{0, 0}, {0, 1}, {5, 100}})
    model.AddArc(0, StdArc(2, action, cost, 0));
  fst::StdVectorFst clean;
  clean.AddState();
  clean.SetStart(0);
  clean.SetFinal(0, StdArc::Weight::One());
  clean.AddArc(0, StdArc(2, 2, StdArc::Weight::One(), 0));
  quiro::prepare_models(model, clean);

  const CleanInput in =
      clean_input(std::vector<std::string>(20, "w"), [](const std::string &) { return 2; });
  const std::vector<quiro::Analysis> analyses = quiro::understand(model, clean, in, 2);
  ASSERT_EQ(analyses.size(), 2u);
  EXPECT_EQ(analyses[0].cost, 0);
  EXPECT_TRUE(analyses[0].actions.empty());
  EXPECT_EQ(analyses[1].cost, 100);
  ASSERT_EQ(analyses[1].actions.size(), 1u);
  EXPECT_EQ(analyses[1].actions[0].label, 5);
  // The action's words run from its arc to the next action or absorbed word.
  EXPECT_FALSE(analyses[1].actions[0].words.empty());
}

TEST(InitSlu, UnreadableFilesEndTheProcessNamingThem) {
  const std::string text = write_scratch("not_a_model.fst", "0\t1\ta\ta\n1\n");
  const std::string missing = std::string(SCRATCH_DIR) + "/missing.fst";
  EXPECT_EXIT(init_slu(missing.c_str(), kActions.c_str(), kModel.c_str(), kClean.c_str()),
              testing::ExitedWithCode(1), "ERREUR : can't open: " + missing + "\n$");
  EXPECT_EXIT(init_slu(kWords.c_str(), missing.c_str(), kModel.c_str(), kClean.c_str()),
              testing::ExitedWithCode(1), "ERREUR : can't open: " + missing + "\n$");
  EXPECT_EXIT(init_slu(kWords.c_str(), kActions.c_str(), missing.c_str(), kClean.c_str()),
              testing::ExitedWithCode(1), "ERREUR : can't open: " + missing + "\n$");
  EXPECT_EXIT(init_slu(kWords.c_str(), kActions.c_str(), kModel.c_str(), text.c_str()),
              testing::ExitedWithCode(1), "ERREUR : not an OpenFst model: " + text + "\n$");
}

class RunSlu : public testing::Test {
 protected:
  void SetUp() override {
    slu_ = init_slu(kWords.c_str(), kActions.c_str(), kModel.c_str(), kClean.c_str());
  }
  void TearDown() override { free_slu(slu_); }

  // Runs the engine on the words of text; returns what it printed.
  std::string understand(const std::string &text, int prevn = 0,
                         const char *prevword = nullptr) {
    std::vector<std::string> words = slu::split_words(text, slu::kBlankSeparators);
    std::vector<char *> ptrs;
    for (std::string &w : words) ptrs.push_back(w.data());
    testing::internal::CaptureStdout();
    analyses_ = run_slu(slu_, ptrs.data(), static_cast<int>(ptrs.size()), prevn, prevword);
    return testing::internal::GetCapturedStdout();
  }

  slu_t *slu_ = nullptr;
  int analyses_ = 0;
};

TEST_F(RunSlu, HandleHoldsTheLexiconsAndModels) {
  EXPECT_GE(slu_->lexidword, 0);
  EXPECT_NE(slu_->lexidword, slu_->lexidaction);
  ASSERT_NE(slu_->fstModel, nullptr);
  EXPECT_TRUE(slu_->fstModel->Properties(fst::kILabelSorted, false));
  EXPECT_TRUE(slu_->fstClean->Properties(fst::kILabelSorted, false));
}

TEST_F(RunSlu, PrintsEachActionWithItsWords) {
  // The first unknown word is absorbed (100); the next two stand for the
  // keyword that the walk skips (100 on its joker arc), as said.
  EXPECT_EQ(understand("hum bonjour euh ben merci"),
            "# analysis 1 cost 201\n"
            "change_section(1,\"ouvrir\",\"bonjour\")\tbonjour\n"
            "accueil\t\n"
            "action(1,1,0,\"nom\",\"je_suis\")\teuh ben\n"
            "action(1,1,1,\"#end\",\"merci\")\tmerci\n"
            "action(1,1,2,\"#ENDSEQUENCE(1)\",\"\")\t\n");
  EXPECT_EQ(analyses_, 1);
  EXPECT_EQ(*slu_->words, (std::vector<std::string>{"hum", "bonjour", "euh", "ben", "merci"}));
  EXPECT_EQ(slu_->actions->size(), 5u);
  EXPECT_EQ(slu_->actions->at(3), "action(1,1,1,\"#end\",\"merci\")");
}

TEST_F(RunSlu, NothingToUnderstandPrintsNoActionLine) {
  for (const char *text : {"", "euh hum"}) {
    EXPECT_EQ(understand(text), "# no analysis\n") << text;
    EXPECT_EQ(analyses_, 0);
    EXPECT_TRUE(slu_->actions->empty());
  }
  // Known words that make no keyword: an analysis without action.
  EXPECT_EQ(understand("suis"), "# analysis 1 cost 150\n");
}

TEST_F(RunSlu, PrevwordGivesTheFirstWords) {
  EXPECT_EQ(understand("suis", 0, "bonjour je"),
            "# analysis 1 cost 100\n"
            "change_section(1,\"ouvrir\",\"bonjour\")\tbonjour\n"
            "accueil\t\n"
            "action(1,1,0,\"nom\",\"je_suis\")\tje suis\n");
  EXPECT_EQ(*slu_->words, (std::vector<std::string>{"bonjour", "je", "suis"}));
}

TEST_F(RunSlu, PrevnGivesAnalysesWithDistinctActionSequences) {
  const std::string out = understand("bonjour je suis merci", 4);
  EXPECT_EQ(analyses_, 4);
  std::set<std::string> sequences;
  std::vector<double> costs;
  std::string sequence;
  std::istringstream lines(out + "# analysis end cost 1e9\n");
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("# analysis ", 0) == 0) {
      if (!costs.empty()) sequences.insert(sequence);
      sequence.clear();
      costs.push_back(std::stod(line.substr(line.rfind(' ') + 1)));
    } else {
      sequence += line.substr(0, line.find('\t')) + ";";
    }
  }
  EXPECT_EQ(sequences.size(), 4u) << out;
  EXPECT_TRUE(std::is_sorted(costs.begin(), costs.end())) << out;
  EXPECT_EQ(out.substr(0, out.find('\n')), "# analysis 1 cost 1");
}

}  // namespace

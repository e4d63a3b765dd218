// The engine in process: input cleaning, init_slu's failures and refusals,
// the search in models built here, and run_slu on the models of
// fixture/two_sections.xml and examples/pizzeria.xml (built by the test
// test_models). Its lexicon calls resolve to this program's copy of
// zeb_liblex, exported as quiro_slu exports it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "grammar_files.h"
#include "lattice_search.h"
#include "model_file.h"
#include "fst_text.h"
#include "slu_engine.h"
#include "test_support.h"
#include "text_scan.h"
#include "zeb_liblex.h"

namespace engine = slu::internal::engine;

namespace {

using engine::clean_input;
using engine::CleanInput;
using fst::StdArc;
using fst::StdVectorFst;
using test_support::exactly;
using test_support::ScratchDir;
using test_support::text_fst;
using test_support::write_file;

struct ModelFiles {
  std::string words, actions, model, clean;
  explicit ModelFiles(const std::string &prefix)
      : words(prefix + slu::internal::kWordTableSuffix),
        actions(prefix + slu::internal::kActionTableSuffix),
        model(prefix + slu::internal::kModelSuffix),
        clean(prefix + slu::internal::kCleanModelSuffix) {}
};
const ModelFiles kFixture(MODEL_PREFIX);
const ModelFiles kPizzeria(PIZZERIA_PREFIX);

// Whether the analyses (sequences and costs, in order) have distinct action
// sequences and come best first.
template <class Sequence, class Cost>
testing::AssertionResult distinct_and_sorted(const std::vector<Sequence> &sequences,
                                             const std::vector<Cost> &costs) {
  if (std::set<Sequence>(sequences.begin(), sequences.end()).size() != sequences.size())
    return testing::AssertionFailure() << "two analyses have the same action sequence";
  if (!std::is_sorted(costs.begin(), costs.end()))
    return testing::AssertionFailure() << "the costs are not in increasing order";
  return testing::AssertionSuccess();
}

std::string repeat(const std::string &text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text + " ";
  return out;
}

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

// The arcs of a state by input label, for states of many arcs (indexed by
// label) up to the largest label an int holds, and of a few.
TEST(ArcTable, ArcsReadingFindsEveryLabelUpToTheLargest) {
  StdVectorFst f;
  for (int s = 0; s < 3; ++s) f.AddState();
  f.SetStart(0);
  const std::vector<int> many_small = [] {
    std::vector<int> labels;
    for (int l = 1; l <= 40; ++l) labels.push_back(l);
    return labels;
  }();
  std::vector<int> many_with_largest = many_small;
  many_with_largest.push_back(INT_MAX);
  const std::vector<int> few = {3, 3, INT_MAX};
  const std::vector<int> *labels_of[] = {&many_with_largest, &many_small, &few};
  for (int s = 0; s < 3; ++s) {
    for (int l : *labels_of[s]) f.AddArc(s, StdArc(l, l, StdArc::Weight::One(), s));
  }
  const engine::ArcTable table(f);
  for (int s = 0; s < 3; ++s) {
    for (int label : {0, 1, 3, 40, 41, INT_MAX - 1, INT_MAX}) {
      const auto [first, last] = table.arcs_reading(s, label);
      const auto count = std::count(labels_of[s]->begin(), labels_of[s]->end(), label);
      EXPECT_EQ(last - first, count) << "state " << s << ", label " << label;
      for (int k = first; k < last; ++k) EXPECT_EQ(table.arc(k).ilabel, label);
    }
  }
}

// ---- The search, on models built here ---------------------------------------

// A one-state model that reads the word label 2 by each of the given
// (action, cost) arcs, and the cleaning transducer that lets it through.
struct WordModel {
  StdVectorFst model, clean;
  engine::SearchModel search;

  explicit WordModel(const std::vector<std::pair<int, float>> &arcs)
      : WordModel([&arcs] {
          std::string text;
          for (const auto &[action, cost] : arcs)
            text += "0\t0\t2\t" + std::to_string(action) + "\t" + std::to_string(cost) + "\n";
          return text + "0\n";
        }()) {}
  // The model written as text, that reads the word label 2 only.
  explicit WordModel(const std::string &text) {
    model = text_fst(text);
    clean = text_fst("0\t0\t2\t2\n0\n");
    engine::UnusableModel why;
    EXPECT_TRUE(engine::SearchModel::prepare(model, clean, &search, &why)) << why.reason;
  }

  engine::SearchResult find(int words, int nbest) const {
    return engine::lattice_search(
        search,
        clean_input(std::vector<std::string>(words, "w"), [](const std::string &) { return 2; }),
        nbest);
  }
};

// The action labels of each analysis, and the costs.
std::vector<std::vector<int>> sequences(const engine::SearchResult &u) {
  std::vector<std::vector<int>> out;
  for (const engine::SearchPath &path : u.paths) {
    out.emplace_back();
    for (const engine::ActionLine &a : path.actions) out.back().push_back(a.label);
  }
  return out;
}
std::vector<float> costs(const engine::SearchResult &u) {
  std::vector<float> out;
  for (const engine::SearchPath &path : u.paths) out.push_back(path.cost);
  return out;
}

// Every word has two arcs without action (costs 0 and 1) and one with action
// 5 (cost 100): the 2^20 paths without action all come before any path with
// one.
TEST(LatticeSearch, DistinctSequencesBehindManyPathsOfOneSequence) {
  const WordModel m({{0, 0}, {0, 1}, {5, 100}});
  const engine::SearchResult u = m.find(20, 2);
  ASSERT_EQ(u.paths.size(), 2u);
  EXPECT_FALSE(u.budget_reached);
  EXPECT_EQ(u.paths[0].cost, 0);
  EXPECT_TRUE(u.paths[0].actions.empty());
  EXPECT_EQ(u.paths[1].cost, 100);
  ASSERT_EQ(u.paths[1].actions.size(), 1u);
  EXPECT_EQ(u.paths[1].actions[0].label, 5);
  // The action's words run from its arc to the next action or absorbed word.
  EXPECT_LT(u.paths[1].actions[0].first_word, u.paths[1].actions[0].end_word);
}

// Each word means one of three actions or nothing: the distinct analyses of
// 14 words are millions. Any number asked gives at most the maximum.
TEST(LatticeSearch, AnyNumberAskedGivesAtMostTheMaximum) {
  const WordModel m({{5, 1}, {6, 1}, {7, 1}, {engine::kJoker, 1}});
  for (const int asked : {INT_MAX, engine::kMaxAnalyses}) {
    const engine::SearchResult u = m.find(14, asked);
    EXPECT_EQ(u.asked, engine::kMaxAnalyses);
    EXPECT_EQ(u.paths.size(), static_cast<std::size_t>(engine::kMaxAnalyses));
    EXPECT_FALSE(u.budget_reached);
    EXPECT_TRUE(distinct_and_sorted(sequences(u), costs(u)));
  }
  EXPECT_EQ(m.find(14, -3).asked, 1);
}

// On a long input every analysis is long: the budget stops the search with
// the best analyses found so far.
TEST(LatticeSearch, TheBudgetKeepsTheBestAnalysesFound) {
  const WordModel m({{5, 1}, {6, 1}, {7, 1}, {engine::kJoker, 1}});
  const engine::SearchResult u = m.find(2000, engine::kMaxAnalyses);
  EXPECT_TRUE(u.budget_reached);
  EXPECT_GT(u.paths.size(), 1u);
  EXPECT_LT(u.paths.size(), static_cast<std::size_t>(engine::kMaxAnalyses));
  EXPECT_TRUE(distinct_and_sorted(sequences(u), costs(u)));
  // The first is the best analysis, as asked alone.
  const engine::SearchResult best = m.find(2000, 1);
  EXPECT_EQ(sequences(u).front(), sequences(best).front());
}

// A hundred actions per word: on a long input the work budget would let
// 1,000 analyses of 600 actions each through. What one call gives stays
// within kMaxAnswerSize, the best analyses first; an analysis larger than
// that by itself is not given.
TEST(LatticeSearch, WhatOneCallGivesStaysWithinTheAnswerSize) {
  std::vector<std::pair<int, float>> arcs;
  for (int action = 5; action < 105; ++action) arcs.emplace_back(action, 1);
  const WordModel wide(arcs);
  const engine::SearchResult u = wide.find(600, engine::kMaxAnalyses);
  EXPECT_TRUE(u.budget_reached);
  long size = 0;  // actions, and the words of each
  for (const engine::SearchPath &path : u.paths) {
    for (const engine::ActionLine &a : path.actions) size += 1 + a.end_word - a.first_word;
  }
  EXPECT_EQ(size, u.size);
  EXPECT_LE(size, engine::kMaxAnswerSize);
  EXPECT_GT(size, engine::kMaxAnswerSize - 1200);  // one more would not fit
  EXPECT_TRUE(distinct_and_sorted(sequences(u), costs(u)));
  EXPECT_EQ(sequences(u).front(), sequences(wide.find(600, 1)).front());

  const WordModel one_action(std::vector<std::pair<int, float>>{{5, 1}});  // each word: one action, one word
  const int fits = static_cast<int>(engine::kMaxAnswerSize / 2);
  for (const int nbest : {1, 2}) {
    EXPECT_EQ(one_action.find(fits, nbest).paths.size(), 1u);
    const engine::SearchResult beyond = one_action.find(fits + 1, nbest);
    EXPECT_TRUE(beyond.paths.empty());
    EXPECT_TRUE(beyond.budget_reached);
  }
}

// Many threads understand with one model at the same time, and each gets
// what one thread alone gets.
TEST(LatticeSearch, ConcurrentCallsOnOneModelAgree) {
  std::unique_ptr<StdVectorFst> model, clean;
  engine::SearchModel search;
  slu::internal::Failure failure;
  ASSERT_TRUE(engine::read_models(kFixture.model.c_str(), kFixture.clean.c_str(), &model, &clean,
                                  &search, &failure))
      << failure.message << " " << failure.detail;
  const int lexid = load_lexicon(kFixture.words.c_str());
  std::vector<CleanInput> inputs;
  for (const char *text : {"bonjour je suis merci rouge fini au revoir", "euh je suis",
                           "deux un deux trois un trois stop", "rouge rouge fini"}) {
    inputs.push_back(clean_input(slu::internal::split_words(text, slu::internal::kBlankSeparators),
                                 [lexid](const std::string &w) {
                                   int code = -1;
                                   return word2code(lexid, w.c_str(), &code) ? code : -1;
                                 }));
  }
  delete_lexicon(lexid);
  // What an analysis shows: its cost, actions and words.
  auto summary = [&inputs](std::size_t i, const engine::SearchResult &u) {
    std::string s;
    for (const engine::SearchPath &a : u.paths) {
      s += std::to_string(a.cost) + ":";
      for (const engine::ActionLine &l : a.actions)
        s += std::to_string(l.label) + "=" + engine::action_words(l, inputs[i]) + ";";
    }
    return s;
  };
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    for (int nbest : {1, 4})
      expected.push_back(summary(i, engine::lattice_search(search, inputs[i], nbest)));
  }
  std::vector<std::vector<std::string>> got(4);
  std::vector<std::thread> threads;
  for (auto &mine : got) {
    threads.emplace_back([&, &mine = mine] {
      for (int round = 0; round < 20; ++round) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
          for (int nbest : {1, 4})
            mine.push_back(summary(i, engine::lattice_search(search, inputs[i], nbest)));
        }
      }
    });
  }
  for (std::thread &t : threads) t.join();
  for (const auto &mine : got) {
    for (std::size_t k = 0; k < mine.size(); ++k) EXPECT_EQ(mine[k], expected[k % expected.size()]);
  }
}

// Each thread keeps its working memory from one call to the next, up to
// 64 MB, and drops it after a call that needed more: neither changes an
// answer. Each input is understood first by a thread of its own, on memory
// never used, then by one thread in turn after a long input that leaves
// much memory behind, and after one that needs more than is kept (55,000
// words on a model of 10 states that all read every word: over 70 MB).
TEST(LatticeSearch, KeptOrDroppedWorkingMemoryChangesNoAnswer) {
  std::string text;
  for (int from = 0; from < 10; ++from) {
    text += std::to_string(from) + "\n";
    for (int to = 0; to < 10; ++to) {
      text += std::to_string(from) + "\t" + std::to_string(to) + "\t2\t" +
              std::to_string(5 + to) + "\t" + std::to_string(1 + from * to % 3) + "\n";
    }
  }
  const WordModel m(text);
  // Everything an answer shows.
  const auto answer = [&m](int words, int nbest) {
    const engine::SearchResult u = m.find(words, nbest);
    std::string s = std::to_string(u.asked) + (u.budget_reached ? " budget" : "") + "\n";
    for (const engine::SearchPath &path : u.paths) {
      s += std::to_string(path.cost) + ":";
      for (const engine::ActionLine &a : path.actions) {
        s += " " + std::to_string(a.label) + "@" + std::to_string(a.first_word) + "-" +
             std::to_string(a.end_word);
      }
      s += "\n";
    }
    return s;
  };
  // (words, analyses asked)
  const std::pair<int, int> inputs[] = {{1, 1}, {3, 4}, {14, 50}, {0, 3}, {40, 1}, {6, 1000}};
  const std::pair<int, int> long_inputs[] = {{2000, engine::kMaxAnalyses}, {55000, 2}};

  std::vector<std::string> fresh;
  for (const auto &[words, nbest] : inputs) {
    std::thread([&, words = words, nbest = nbest] { fresh.push_back(answer(words, nbest)); })
        .join();
  }
  std::vector<std::string> reused;
  std::thread([&] {
    for (const auto &[long_words, long_nbest] : long_inputs) {
      answer(long_words, long_nbest);
      for (const auto &[words, nbest] : inputs) reused.push_back(answer(words, nbest));
    }
  }).join();
  ASSERT_EQ(reused.size(), std::size(long_inputs) * fresh.size());
  for (std::size_t k = 0; k < reused.size(); ++k) {
    EXPECT_EQ(reused[k], fresh[k % fresh.size()]) << "input " << k % fresh.size();
  }
}

// ---- init_slu -----------------------------------------------------------------

void write_model(const StdVectorFst &f, const std::string &path) {
  ASSERT_TRUE(f.Write(path)) << path;
}

TEST(InitSlu, UnreadableFilesEndTheProcessNamingThem) {
  ScratchDir dir;
  const std::string text = dir / "not_a_model.fst";
  write_file(text, "0\t1\ta\ta\n1\n");
  const std::string missing = dir / "missing.fst";
  // The fixture's files with one of them replaced.
  const auto replaced = [](std::string ModelFiles::*file, const std::string &path) {
    ModelFiles files = kFixture;
    files.*file = path;
    return files;
  };
  const struct {
    ModelFiles files;
    std::string message;
  } cases[] = {
      {replaced(&ModelFiles::words, missing), "can't open: " + missing},
      {replaced(&ModelFiles::actions, missing), "can't open: " + missing},
      {replaced(&ModelFiles::model, missing), "can't open: " + missing},
      {replaced(&ModelFiles::clean, text), "not an OpenFst model: " + text},
  };
  for (const auto &c : cases) {
    const ModelFiles &m = c.files;
    EXPECT_EXIT(init_slu(m.words.c_str(), m.actions.c_str(), m.model.c_str(), m.clean.c_str()),
                testing::ExitedWithCode(1), exactly("ERREUR : " + c.message + "\n"));
  }
}

// Models that a shortest-path search can't be trusted on are refused before
// any input is read: a negative weight (the search would go round it
// without end), and a cycle without cost that reads no word.
TEST(InitSlu, ModelsTheSearchCantHandleAreRefused) {
  // 0 -<eps>:<eps>/-1-> 0, 0 -2:2-> 1, 1 final.
  const StdVectorFst negative = text_fst("0\t0\t0\t0\t-1\n0\t1\t2\t2\n1\n");
  // 0 -<eps>:5-> 1 -<eps>:<eps>-> 0, both without cost, and a word arc.
  const StdVectorFst free_loop = text_fst("0\t1\t0\t5\n1\t0\t0\t0\n0\t0\t2\t2\t1\n0\n");
  // A final weight below 0.
  const StdVectorFst negative_final = text_fst("0\t1\t0\t5\n0\t0\t2\t2\t1\n0\t-2\n");

  ScratchDir dir;
  const std::string m_negative = dir / "negative.fst";
  const std::string m_free_loop = dir / "free_loop.fst";
  const std::string m_negative_final = dir / "negative_final.fst";
  write_model(negative, m_negative);
  write_model(free_loop, m_free_loop);
  write_model(negative_final, m_negative_final);
  const ModelFiles &f = kFixture;
  const struct {
    std::string model, clean, refused, reason;
  } cases[] = {
      {m_negative, f.clean, m_negative, "negative weight"},
      {m_free_loop, f.clean, m_free_loop, "cycle of weight 0 that reads no word"},
      {m_negative_final, f.clean, m_negative_final, "negative weight"},
      // The cleaning transducer is checked the same way.
      {f.model, m_negative, m_negative, "negative weight"},
  };
  for (const auto &c : cases) {
    EXPECT_EXIT(init_slu(f.words.c_str(), f.actions.c_str(), c.model.c_str(), c.clean.c_str()),
                testing::ExitedWithCode(1),
                "^ERREUR : not a usable model: " + c.refused + " \\(" + c.reason + "\\)\n$")
        << c.model << " " << c.clean;
  }
}

// ---- run_slu --------------------------------------------------------------------

class RunSlu : public testing::Test {
 protected:
  void SetUp() override { open(kFixture); }
  void TearDown() override { free_slu(slu_); }

  void open(const ModelFiles &f) {
    if (slu_ != nullptr) free_slu(slu_);
    slu_ = init_slu(f.words.c_str(), f.actions.c_str(), f.model.c_str(), f.clean.c_str());
  }

  // Runs the engine on the words of text; returns what it printed.
  std::string understand(const std::string &text, int prevn = 0,
                         const char *prevword = nullptr) {
    std::vector<std::string> words =
        slu::internal::split_words(text, slu::internal::kBlankSeparators);
    std::vector<char *> ptrs;
    for (std::string &w : words) ptrs.push_back(w.data());
    testing::internal::CaptureStdout();
    analyses_ = run_slu(slu_, ptrs.data(), static_cast<int>(ptrs.size()), prevn, prevword);
    return testing::internal::GetCapturedStdout();
  }

  slu_t *slu_ = nullptr;
  int analyses_ = 0;
};

// The analyses of an output: costs and action-sequence texts, in order; the
// lines that are neither headers nor actions.
struct Listing {
  std::vector<double> costs;
  std::vector<std::string> sequences;
  std::vector<std::string> notes;
};

Listing read_listing(const std::string &out) {
  Listing l;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("# analysis ", 0) == 0) {
      l.costs.push_back(std::stod(line.substr(line.rfind(' ') + 1)));
      l.sequences.emplace_back();
    } else if (line.rfind("#", 0) == 0) {
      l.notes.push_back(line);
    } else if (!l.sequences.empty()) {
      l.sequences.back() += line.substr(0, line.find('\t')) + ";";
    }
  }
  return l;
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
}

TEST_F(RunSlu, NothingToUnderstandPrintsNoActionLine) {
  for (const char *text : {"", "euh hum"}) {
    EXPECT_EQ(understand(text), "# no analysis\n") << text;
    EXPECT_EQ(analyses_, 0);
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
}

TEST_F(RunSlu, PrevnGivesAnalysesWithDistinctActionSequences) {
  const std::string out = understand("bonjour je suis merci", 4);
  EXPECT_EQ(analyses_, 4);
  const Listing l = read_listing(out);
  EXPECT_EQ(l.sequences.size(), 4u) << out;
  EXPECT_TRUE(distinct_and_sorted(l.sequences, l.costs)) << out;
  EXPECT_TRUE(l.notes.empty()) << out;
  EXPECT_EQ(out.substr(0, out.find('\n')), "# analysis 1 cost 1");
}

// A cleaning transducer other than a filter is composed into the model: here
// it rewrites "rouge" as "fini".
TEST_F(RunSlu, ACleaningTransducerThatRewritesWordsIsApplied) {
  const int lexid = load_lexicon(kFixture.words.c_str());
  int rouge = -1, fini = -1;
  ASSERT_TRUE(word2code(lexid, "rouge", &rouge));
  ASSERT_TRUE(word2code(lexid, "fini", &fini));
  delete_lexicon(lexid);
  std::unique_ptr<StdVectorFst> clean(StdVectorFst::Read(kFixture.clean));
  ASSERT_TRUE(clean);
  for (StdArc::StateId s = 0; s < clean->NumStates(); ++s) {
    for (fst::MutableArcIterator<StdVectorFst> it(clean.get(), s); !it.Done(); it.Next()) {
      StdArc arc = it.Value();
      if (arc.olabel == rouge) arc.olabel = fini;
      it.SetValue(arc);
    }
  }
  ScratchDir dir;
  ModelFiles rewriting = kFixture;
  rewriting.clean = dir / "rouge_as_fini.fst";
  write_model(*clean, rewriting.clean);
  const std::string as_fini = understand("euh fini");
  open(rewriting);
  std::string expected = as_fini;
  expected.replace(expected.find("\tfini\n"), 6, "\trouge\n");
  EXPECT_EQ(understand("euh rouge"), expected);
}

// The input "hello zz" over and over, where many analyses read the words
// the same way: the five best come out, one per action sequence.
TEST_F(RunSlu, RepeatedWordsGiveTheBestDistinctAnalyses) {
  open(kPizzeria);
  const std::string out = understand(repeat("hello zz", 1000), 5);
  const Listing l = read_listing(out);
  EXPECT_EQ(l.costs.size(), 5u);
  EXPECT_TRUE(distinct_and_sorted(l.sequences, l.costs));
  EXPECT_TRUE(l.notes.empty()) << l.notes.front();
}

// When the budget stops the search, the analyses found come out, best
// first, then a line that says how many of those asked.
TEST_F(RunSlu, TheBudgetLineFollowsTheAnalysesFound) {
  open(kPizzeria);
  const std::string out = understand(repeat("hello zz", 500), 15);
  const Listing l = read_listing(out);
  ASSERT_EQ(l.notes.size(), 1u) << out.substr(0, 200);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(l.notes[0], m,
                               std::regex("# ([0-9]+) of 15 analyses: search budget reached")))
      << l.notes[0];
  EXPECT_EQ(std::stoul(m[1]), l.costs.size());
  EXPECT_GE(l.costs.size(), 1u);
  EXPECT_LT(l.costs.size(), 15u);
  EXPECT_EQ(static_cast<std::size_t>(analyses_), l.costs.size());
  EXPECT_EQ(l.sequences.size(), l.costs.size());
  EXPECT_TRUE(distinct_and_sorted(l.sequences, l.costs));
  EXPECT_EQ(out.substr(out.rfind('#')), l.notes[0] + "\n");
}

}  // namespace

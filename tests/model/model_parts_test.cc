// The building steps of the model on small transducers written in code.
// Labels are numbers: words from 2 up on the input side, actions from 10 up
// on the output side (1 is the joker, and on outputs the absorbed mark).
#include <limits>
#include <map>
#include <vector>

#include <fst/compose.h>
#include <fst/equal.h>
#include <fst/shortest-path.h>
#include <gtest/gtest.h>

#include "compiler_files.h"
#include "model_parts.h"
#include "model_test_support.h"
#include "slu_constants.h"

namespace {

using fst::StdArc;
using fst::StdVectorFst;
using model_test::text_fst;

// The outputs (epsilons left out) and the cost of the cheapest path of
// model that reads input; found is false when no path reads it.
struct Best {
  bool found = false;
  std::vector<int> outputs;
  float cost = std::numeric_limits<float>::infinity();
};

Best best_path(const StdVectorFst &model, const std::vector<int> &input) {
  StdVectorFst acceptor;
  StdArc::StateId state = acceptor.AddState();
  acceptor.SetStart(state);
  for (int label : input) {
    const StdArc::StateId next = acceptor.AddState();
    acceptor.AddArc(state, StdArc(label, label, StdArc::Weight::One(), next));
    state = next;
  }
  acceptor.SetFinal(state, StdArc::Weight::One());
  StdVectorFst sorted = model;
  fst::ArcSort(&sorted, fst::ILabelCompare<StdArc>());
  StdVectorFst lattice, path;
  fst::Compose(acceptor, sorted, &lattice);
  fst::ShortestPath(lattice, &path);
  Best best;
  if (path.Start() == fst::kNoStateId) return best;
  best.found = true;
  best.cost = 0;
  for (state = path.Start(); path.NumArcs(state) > 0;) {
    fst::ArcIterator<StdVectorFst> it(path, state);
    if (it.Value().olabel != 0) best.outputs.push_back(it.Value().olabel);
    best.cost += it.Value().weight.Value();
    state = it.Value().nextstate;
  }
  best.cost += path.Final(state).Value();
  return best;
}

// A symbol table of the reserved symbols and words labelled 2 to last.
fst::SymbolTable word_table(int last) {
  fst::SymbolTable table;
  table.AddSymbol(slu::internal::kEpsilonText, slu::internal::kEpsilonLabel);
  table.AddSymbol(slu::internal::kJokerText, slu::internal::kJokerLabel);
  for (int label = slu::internal::kFirstGrammarLabel; label <= last; ++label)
    table.AddSymbol("w" + std::to_string(label), label);
  return table;
}

// ---- Entry and exit paths -------------------------------------------------------

TEST(EntryPaths, OneChainPerSectionWithTheActionOnItsFirstArc) {
  // As the compiler writes it: section 1 over word 2 (entry action 10),
  // section 2 over words 3 4 5 (action 11), and a chain whose action 12 is
  // no section's entry.
  const StdVectorFst entry = text_fst(
      "0\n"
      "0\t1\t2\t10\t0\n1\n"
      "0\t2\t3\t0\t0\n2\t3\t4\t0\t0\n3\t4\t5\t11\t0\n4\n"
      "0\t5\t6\t12\t0\n5\n");
  std::map<int, StdVectorFst> paths;
  ASSERT_TRUE(slu::internal::entry_paths(entry, {{10, 1}, {11, 2}}, &paths));
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_TRUE(fst::Equal(paths[1], text_fst("0\t1\t2\t10\n1\n")));
  EXPECT_TRUE(fst::Equal(paths[2], text_fst("0\t1\t3\t11\n1\t2\t4\t0\n2\t3\t5\t0\n3\n")));
}

TEST(EntryPaths, ChainsOfOneSectionAreUnited) {
  const StdVectorFst entry = text_fst("0\n0\t1\t2\t10\t0\n1\n0\t2\t3\t0\t0\n2\t3\t4\t10\t0\n3\n");
  std::map<int, StdVectorFst> paths;
  ASSERT_TRUE(slu::internal::entry_paths(entry, {{10, 7}}, &paths));
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(best_path(paths[7], {2}).outputs, std::vector<int>{10});
  EXPECT_EQ(best_path(paths[7], {3, 4}).outputs, std::vector<int>{10});
}

TEST(EntryPaths, RefusesWhatIsNotMadeOfChains) {
  std::map<int, StdVectorFst> paths;
  // A state with two arcs inside a chain.
  EXPECT_FALSE(slu::internal::entry_paths(text_fst("0\t1\t2\t0\n1\t2\t3\t10\n1\t3\t4\t10\n2\n3\n"),
                                          {{10, 1}}, &paths));
  // A chain that comes back to one of its states, or to the start.
  EXPECT_FALSE(slu::internal::entry_paths(text_fst("0\t1\t2\t0\n1\t2\t3\t0\n2\t1\t4\t10\n"),
                                          {{10, 1}}, &paths));
  EXPECT_FALSE(
      slu::internal::entry_paths(text_fst("0\t1\t2\t0\n1\t0\t3\t10\n"), {{10, 1}}, &paths));
  // Only the start state (no section): no path.
  EXPECT_TRUE(slu::internal::entry_paths(text_fst("0\n"), {{10, 1}}, &paths));
  EXPECT_TRUE(paths.empty());
}

TEST(MoveActionToFirstArc, ExitPathAndChainWithoutAction) {
  StdVectorFst exit = text_fst("0\t1\t3\t0\t0\n1\t2\t4\t7\t5\n2\n");
  slu::internal::move_action_to_first_arc(&exit);
  EXPECT_TRUE(fst::Equal(exit, text_fst("0\t1\t3\t7\n1\t2\t4\t0\n2\n")));

  StdVectorFst silent = text_fst("0\t1\t3\t0\n1\t2\t4\t0\n2\n");
  const StdVectorFst before = silent;
  slu::internal::move_action_to_first_arc(&silent);
  EXPECT_TRUE(fst::Equal(silent, before));
}

// ---- Walks of a section -----------------------------------------------------------

TEST(SequenceStopCosts, OnlyInnerSequenceEndsGetTheCost) {
  // Keyword ends at 1 and 3 (100), the end of a first sequence at 2 (no
  // weight, arcs leave it), the section's closing 4 -> 5 -> 6, 6 final.
  StdVectorFst section = text_fst(
      "0\t1\t5\t20\t0\n1\t100\n1\t2\t0\t21\t0\n2\n2\t3\t6\t22\t0\n3\t100\n"
      "3\t4\t0\t23\t0\n4\t100\n4\t5\t0\t24\t0\n5\t6\t0\t25\t0\n6\n");
  slu::internal::add_sequence_stop_costs(&section);
  const std::map<int, float> finals = {
      {1, 100}, {2, slu::internal::kSequenceStopCost}, {3, 100}, {4, 100}, {6, 0}};
  for (int state = 0; state < section.NumStates(); ++state) {
    const auto final_weight = finals.find(state);
    if (final_weight == finals.end()) {
      EXPECT_EQ(section.Final(state), StdArc::Weight::Zero()) << state;
    } else {
      EXPECT_EQ(section.Final(state), StdArc::Weight(final_weight->second)) << state;
    }
  }
}

TEST(KeywordEntries, ANewStartBeforeEveryKeywordsFirstWord) {
  // A sequence action (epsilon arc), a keyword 5 6 with its joker arc, and a
  // repetition arc back over 5.
  const StdVectorFst walk = text_fst(
      "0\t1\t0\t4\t0\n1\t2\t5\t20\t0\n2\t3\t6\t0\t0\n3\t100\n1\t3\t1\t20\t100\n"
      "3\t2\t5\t20\t0\n");
  StdVectorFst entries;
  ASSERT_TRUE(slu::internal::keyword_entries(walk, &entries));
  ASSERT_EQ(entries.NumStates(), walk.NumStates() + 1);
  const StdArc::StateId start = entries.Start();
  EXPECT_EQ(start, walk.NumStates());
  EXPECT_EQ(entries.Final(start), StdArc::Weight::Zero());
  std::vector<std::vector<float>> arcs;
  for (fst::ArcIterator<StdVectorFst> it(entries, start); !it.Done(); it.Next()) {
    const StdArc &arc = it.Value();
    arcs.push_back({static_cast<float>(arc.ilabel), static_cast<float>(arc.olabel),
                    arc.weight.Value(), static_cast<float>(arc.nextstate)});
  }
  const float cost = slu::internal::kKeywordEntryCost;
  EXPECT_EQ(arcs, (std::vector<std::vector<float>>{{5, 20, cost, 2}, {5, 20, cost, 2}}));
  // The walk itself is kept whole.
  for (StdArc::StateId state = 0; state < walk.NumStates(); ++state)
    EXPECT_EQ(entries.NumArcs(state), walk.NumArcs(state));

  StdVectorFst untouched = text_fst("0\n");
  EXPECT_FALSE(slu::internal::keyword_entries(text_fst("0\t1\t0\t4\n1\t2\t5\t0\n2\n"), &untouched));
  EXPECT_TRUE(fst::Equal(untouched, text_fst("0\n")));
}

// ---- Absorbed words -------------------------------------------------------------------

TEST(AbsorbedWords, JokerFillerAndNonemptyFilter) {
  StdVectorFst joker = text_fst("0\t0\t1\t0\t100\n0\n");
  slu::internal::mark_absorbed(&joker);
  EXPECT_TRUE(fst::Equal(joker, text_fst("0\t0\t1\t1\t100\n0\n")));

  const fst::SymbolTable words = word_table(3);
  const StdVectorFst filler = slu::internal::filler_words(words);
  EXPECT_TRUE(fst::Equal(filler, text_fst("0\t1\t2\t1\t150\n0\t1\t3\t1\t150\n1\n")));
  EXPECT_EQ(slu::internal::filler_words(word_table(1)).NumStates(), 0);

  const StdVectorFst filter = slu::internal::nonempty_filter(words);
  EXPECT_TRUE(filter.Properties(fst::kILabelSorted | fst::kOLabelSorted, true));
  EXPECT_TRUE(best_path(filter, {1}).found);
  EXPECT_TRUE(best_path(filter, {2, 1, 3}).found);
  EXPECT_FALSE(best_path(filter, {}).found);
  EXPECT_FALSE(best_path(filter, {4}).found);
}

// ---- The whole model ------------------------------------------------------------------

TEST(UnderstandingModel, SequencesOfSegmentsThatEachReadAWord) {
  const fst::SymbolTable words = word_table(3);
  StdVectorFst joker = text_fst("0\t0\t1\t0\t100\n0\n");
  slu::internal::mark_absorbed(&joker);
  const std::vector<StdVectorFst> segments = {
      text_fst("0\t1\t2\t10\n1\n"),  // word 2 gives action 10
      text_fst("0\t1\t0\t11\n1\n"),  // reads nothing: never in the model
      StdVectorFst(),                // no state: skipped
      joker, slu::internal::filler_words(words)};
  const StdVectorFst model =
      slu::internal::understanding_model(segments, slu::internal::nonempty_filter(words));
  EXPECT_FALSE(model.Properties(fst::kError, false));
  EXPECT_TRUE(model.Properties(fst::kILabelSorted, false));

  struct Case {
    std::vector<int> input;
    std::vector<int> outputs;
    float cost;
  };
  const Case cases[] = {
      {{2}, {10}, 0},
      {{2, 2}, {10, 10}, 0},
      {{3}, {1}, slu::internal::kFillerCost},
      {{1, 2}, {1, 10}, slu::internal::kJokerCost},
      {{3, 2, 1}, {1, 10, 1}, slu::internal::kFillerCost + slu::internal::kJokerCost},
  };
  for (const Case &c : cases) {
    const Best best = best_path(model, c.input);
    EXPECT_TRUE(best.found);
    EXPECT_EQ(best.outputs, c.outputs);
    EXPECT_FLOAT_EQ(best.cost, c.cost);
  }
  EXPECT_FALSE(best_path(model, {}).found);
  for (StdArc::StateId state = 0; state < model.NumStates(); ++state) {
    for (fst::ArcIterator<StdVectorFst> it(model, state); !it.Done(); it.Next())
      EXPECT_NE(it.Value().olabel, 11);
  }

  EXPECT_EQ(
      slu::internal::understanding_model({StdVectorFst()}, slu::internal::nonempty_filter(words))
          .NumStates(),
      0);
}

TEST(UnderstandingModel, ALongKeywordGrowsTheModelLinearlyAndKeepsItsSkips) {
  // One keyword of n words, all the same word (the worst case: every inner
  // position reads what every other does), with its skip arcs as the
  // compiler writes them.
  const fst::SymbolTable words = word_table(2);
  for (const int n : {40, 400}) {
    std::string text = "0\t1\t2\t10\t0\n";
    for (int p = 1; p < n; ++p) {
      text += std::to_string(p) + "\t" + std::to_string(p + 1) + "\t2\t0\t0\n";
      if (p < n - 1)
        text += std::to_string(p) + "\t" + std::to_string(p + 1) + "\t0\t0\t" +
                std::to_string(slu::internal::kSkipCost) + "\n";
    }
    text += std::to_string(n) + "\n";
    const StdVectorFst model =
        slu::internal::understanding_model({text_fst(text)}, slu::internal::nonempty_filter(words));
    std::size_t arcs = 0;
    for (StdArc::StateId state = 0; state < model.NumStates(); ++state)
      arcs += model.NumArcs(state);
    EXPECT_LE(arcs, static_cast<std::size_t>(8 * n)) << n << " words";

    for (const int left_out : {0, 1, n - 2}) {
      const Best best = best_path(model, std::vector<int>(n - left_out, 2));
      EXPECT_TRUE(best.found) << n << " words, " << left_out << " left out";
      EXPECT_EQ(best.outputs, std::vector<int>{10});
      EXPECT_FLOAT_EQ(best.cost, static_cast<float>(slu::internal::kSkipCost * left_out));
    }
  }
}

// ---- Strings model of a section ---------------------------------------------------------

TEST(KeepSectionActions, ForeignOutputsBecomeEpsilon) {
  const std::vector<slu::internal::ActionEntry> table = {
      {"<epsilon>", 0},
      {"<joker>", 1},
      {"change_section(2,\"s\",\"deux\")", 10},
      {"action(1,2,4,\"#ENDSECTION(1)\",\"\")", 11},
      {"action(2,1,4,\"x\",\"un\")", 12},
      {"action(21,1,5,\"y\",\"vingt\")", 13},
      {"accueil", 14},
      {"change_section(0,\"close\",\"\")", 15},
  };
  const std::vector<std::pair<int, int>> foreign = slu::internal::foreign_actions(table, 2);
  EXPECT_EQ(foreign, (std::vector<std::pair<int, int>>{{1, 0}, {10, 0}, {11, 0}, {13, 0}, {14, 0},
                                                       {15, 0}}));
  StdVectorFst section = text_fst(
      "0\t1\t0\t11\n1\t2\t0\t14\n2\t3\t5\t12\n3\t4\t0\t15\n4\t5\t6\t13\n5\n");
  slu::internal::keep_section_actions(&section, foreign);
  EXPECT_TRUE(fst::Equal(
      section, text_fst("0\t1\t0\t0\n1\t2\t0\t0\n2\t3\t5\t12\n3\t4\t0\t0\n4\t5\t6\t0\n5\n")));
}

}  // namespace

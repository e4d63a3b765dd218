// Element handlers: the record of where each element stands, and the
// refusals of ids and words over more forms than golden cases hold.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "slu_compile.h"
#include "test_support.h"

namespace {

using namespace slu::internal::compiler;

class Handlers : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    ASSERT_TRUE(start_grammar(st_, dir_ + "/out", &failure_));
  }
  // Hands the line to its handler; a failure fails the test.
  void handle(const char *line) {
    EXPECT_TRUE(handle_line(st_, line, &failure_))
        << line << failure_.message << failure_.detail;
  }
  // A compile of its own under dir_, its first lines handled.
  void start_other(compile_state &st, const std::vector<const char *> &lines) {
    ASSERT_TRUE(start_grammar(st, dir_ + "/other" + std::to_string(++others_), &failure_));
    for (const char *line : lines) handle_line(st, line, &failure_);
  }
  static bool exists(const std::string &path) { return std::filesystem::exists(path); }
  test_support::ScratchDir folder_;
  const std::string dir_ = folder_.path().string();
  int others_ = 0;
  compile_state st_;
  slu::internal::Failure failure_;
};

// The record of where each element stands: input lines counted as read
// (a line longer than the buffer is one line, ignored lines count), and the
// actions each element entered.
TEST_F(Handlers, SourcesGiveEachElementItsLineAndActions) {
  handle("<grammar>\n");
  handle("<section id=\"03\" action_start=\"a\" start=\"b  c\" "
         "action_end=\"d\" end=\"e\">\n");
  handle("<sequence ordre=\"variable\" action=\"seq\">\n");
  const std::string long_line = "<keyword action=\"k\">un  deux</keyword>" +
                                std::string(slu::internal::kLineBuffer, ' ') + "\n";
  for (std::size_t at = 0; at < long_line.size(); at += slu::internal::kLineBuffer - 1)
    handle(long_line.substr(at, slu::internal::kLineBuffer - 1).c_str());
  handle("<keyword action=\"#end\">fin</keyword>\n");
  handle("<section id=\"2\" action_start=\"f\" start=\"g\" action_end=\"h\" end=\"i\">\n");
  ASSERT_TRUE(finish_grammar(st_, &failure_));

  const GrammarSources &sources = st_.sources;
  EXPECT_EQ(sources.line, 6);
  ASSERT_EQ(sources.sections.size(), 2u);
  const SectionSource &first = sources.sections[0];
  EXPECT_EQ(first.line, 2);
  EXPECT_EQ(first.number, 3);
  EXPECT_EQ(first.id, "03");
  EXPECT_EQ(first.start, (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(first.end, (std::vector<std::string>{"e"}));
  EXPECT_EQ(st_.T_dico_action[first.entry_action], "change_section(3,\"a\",\"b__c\")");
  EXPECT_EQ(st_.T_dico_action[first.exit_action], "change_section(0,\"d\",\"e\")");
  EXPECT_EQ(st_.T_dico_action[first.end_section_action],
            "action(3,1,2,\"#ENDSECTION(3)\",\"\")");
  EXPECT_EQ(sources.sections[1].line, 6);
  EXPECT_EQ(sources.sections[1].end_section_action, 0);  // no sequence

  ASSERT_EQ(sources.sequences.size(), 1u);
  const SequenceSource &sequence = sources.sequences[0];
  EXPECT_EQ(sequence.line, 3);
  EXPECT_EQ(sequence.section, 3);
  EXPECT_EQ(sequence.number, 1);
  EXPECT_TRUE(sequence.variable);
  EXPECT_EQ(st_.T_dico_action[sequence.action], "seq");
  EXPECT_EQ(st_.T_dico_action[sequence.end_sequence_action],
            "action(3,1,2,\"#ENDSEQUENCE(1)\",\"\")");

  ASSERT_EQ(sources.keywords.size(), 2u);
  const KeywordSource &keyword = sources.keywords[0];
  EXPECT_EQ(keyword.line, 4);
  EXPECT_EQ(keyword.section, 3);
  EXPECT_EQ(keyword.sequence, 1);
  EXPECT_EQ(keyword.action, "k");
  EXPECT_EQ(keyword.words, (std::vector<std::string>{"un", "deux"}));
  EXPECT_EQ(st_.T_dico_action[keyword.action_index], "action(3,1,0,\"k\",\"un__deux\")");
  EXPECT_EQ(sources.keywords[1].line, 5);
}

const char kSection1[] =
    "<section id=\"1\" action_start=\"a\" start=\"b\" action_end=\"c\" end=\"d\">\n";

// A word that would break a transducer line (a tab is a field separator) or
// stand for a reserved symbol stops its line before the line writes or
// enters anything: a section line before its files, a keyword before its
// first arc and its action.
TEST_F(Handlers, ARefusedWordStopsItsLineBeforeItWritesOrEntersAnything) {
  const std::vector<const char *> in_a_sequence = {
      kSection1, "<sequence ordre=\"strict\">\n", "<keyword action=\"k\">mot</keyword>\n"};
  const struct {
    std::vector<const char *> before;
    const char *line;
    const char *word;
  } cases[] = {
      {{kSection1}, "<section id=\"2\" action_start=\"a\" start=\"b\tc\" action_end=\"c\" end=\"d\">", "b\tc"},
      {{kSection1}, "<section id=\"2\" action_start=\"a\" start=\"x <epsilon>\" action_end=\"c\" end=\"d\">", "<epsilon>"},
      {{kSection1}, "<section id=\"2\" action_start=\"a\" start=\"<joker>\" action_end=\"c\" end=\"d\">", "<joker>"},
      // In a value a tab at the end still belongs to its word.
      {{kSection1}, "<section id=\"2\" action_start=\"a\" start=\"b\" action_end=\"c\" end=\"d\t\">", "d\t"},
      {{kSection1}, "<section id=\"2\" action_start=\"a\" start=\"b\" action_end=\"c\" end=\"<epsilon>\">", "<epsilon>"},
      {{kSection1}, "<section id=\"2\" action_start=\"a\" start=\"b\" action_end=\"c\" end=\"y  <joker>\">", "<joker>"},
      // Checked before the missing attribute it comes with.
      {{kSection1}, "<section id=\"2\" start=\"b\" end=\"<joker>\">", "<joker>"},
      // A keyword's content can't hold "<": only a tab can make it refused.
      {in_a_sequence, "<keyword action=\"k\">un de\tux</keyword>", "de\tux"},
      {in_a_sequence, "<keyword action=\"#end\">\t\tun\tdeux</keyword>", "un\tdeux"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    compile_state st;
    start_other(st, c.before);
    const std::vector<int> counts = {st.NbWord, st.NbAction, st.keyword_number,
                                     st.current_state, st.section0_last_state,
                                     static_cast<int>(st.T_end_state.size())};
    const long written = std::ftell(st.section_file.get());
    slu::internal::Failure failure;
    EXPECT_FALSE(handle_line(st, c.line, &failure));
    EXPECT_EQ(failure.message, "bad value:");
    EXPECT_EQ(failure.detail, c.word);
    EXPECT_EQ(counts, (std::vector<int>{st.NbWord, st.NbAction, st.keyword_number,
                                        st.current_state, st.section0_last_state,
                                        static_cast<int>(st.T_end_state.size())}));
    if (st.section_file.is_open()) {
      EXPECT_EQ(std::ftell(st.section_file.get()), written);
    }
    EXPECT_FALSE(exists(st.prefix + "_section2.txt"));
    EXPECT_FALSE(exists(st.prefix + "_section2_exit.txt"));
  }
}

// Each section's number is its own and not the entry transducer's 0, in
// whatever form the id writes it.
TEST_F(Handlers, ASectionNumberIsNeitherZeroNorThatOfAnEarlierSection) {
  const struct {
    std::vector<const char *> earlier;
    const char *id;
  } cases[] = {
      {{}, "00"}, {{}, "+0"}, {{}, " 0"}, {{}, "0x7"},
      {{"-2"}, "-02"}, {{"5", "7"}, "5b"}, {{"2147483647"}, "+2147483647"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<std::string> lines;
    for (const char *id : c.earlier)
      lines.push_back(std::string("<section id=\"") + id +
                      "\" action_start=\"a\" start=\"b\" action_end=\"c\" end=\"d\">");
    std::vector<const char *> line_texts;
    for (const std::string &line : lines) line_texts.push_back(line.c_str());
    compile_state st;
    start_other(st, line_texts);
    ASSERT_EQ(st.section_ids.size(), c.earlier.size());
    slu::internal::Failure failure;
    EXPECT_FALSE(handle_line(st, (std::string("<section id=\"") + c.id +
                                  "\" action_start=\"a\" start=\"b\" action_end=\"c\" end=\"d\">").c_str(),
                             &failure));
    EXPECT_EQ(failure.message, "bad value:");
    EXPECT_EQ(failure.detail, c.id);
    EXPECT_FALSE(exists(st.prefix + "_section" + c.id + ".txt"));
  }
}

}  // namespace

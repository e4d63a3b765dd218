// Element handler limits that golden files would make too large to keep.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "slu_compile.h"

namespace {

class Handlers : public testing::Test {
 protected:
  void SetUp() override {
    char dir_template[] = "/tmp/slu_compile_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir_ = dir_template;
    ASSERT_TRUE(start_grammar(st_, dir_ + "/out", &failure_));
  }
  void TearDown() override {
    st_.section_file.close(&failure_);
    st_.section0_file.close(&failure_);
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  // Hands the line to its handler; a failure fails the test.
  void handle(const char *line) {
    EXPECT_TRUE(handle_line(st_, line, &failure_))
        << line << failure_.message << failure_.detail;
  }
  std::string dir_;
  compile_state st_;
  slu::Failure failure_;
};

// Every keyword takes an action index of its own, so the action dictionary
// fills before a real grammar reaches this limit: the list is pre-filled.
TEST_F(Handlers, NineHundredNinetyNineEndStatesFitInOneSequence) {
  handle("<section id=\"1\" action_start=\"a\" start=\"b\" "
         "action_end=\"c\" end=\"d\">\n");
  handle("<sequence ordre=\"variable\">\n");
  st_.T_end_state.assign(998, 0);
  handle("<keyword action=\"#end\">fin</keyword>\n");
  EXPECT_EQ(st_.T_end_state.size(), 999u);
  EXPECT_FALSE(handle_line(st_, "<keyword action=\"#end\">fin</keyword>\n", &failure_));
  EXPECT_EQ(failure_.message, "cste MAX_END_STATE too small");
  EXPECT_EQ(failure_.detail, "");
}

TEST_F(Handlers, KeywordNumberRunsOverSections) {
  handle("<section id=\"1\" action_start=\"a\" start=\"b\" "
         "action_end=\"c\" end=\"d\">\n");
  handle("<sequence ordre=\"strict\">\n");
  handle("<keyword action=\"k\">mot</keyword>\n");
  handle("<keyword>no action: ignored</keyword>\n");
  handle("<section id=\"2\" action_start=\"a\" start=\"b\" "
         "action_end=\"c\" end=\"d\">\n");
  handle("<sequence ordre=\"strict\">\n");
  handle("<keyword action=\"k\">mot</keyword>\n");
  // Section 1 closes with keyword number 1; the second section's keyword
  // takes number 1, not 0 again.
  EXPECT_EQ(st_.T_dico_action[4], "action(1,1,0,\"k\",\"mot\")");
  EXPECT_EQ(st_.T_dico_action[5], "action(1,1,1,\"#ENDSEQUENCE(1)\",\"\")");
  EXPECT_EQ(st_.NbAction, 10);
  EXPECT_EQ(st_.T_dico_action[9], "action(2,1,1,\"k\",\"mot\")");
  EXPECT_EQ(st_.keyword_number, 2);
}

}  // namespace

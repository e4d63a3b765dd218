// Element handler limits that golden files would make too large to keep.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "slu_compile.h"

namespace {

class Handlers : public testing::Test {
 protected:
  void SetUp() override {
    reset_dictionaries();
    char dir_template[] = "/tmp/slu_compile_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir_ = dir_template;
    st_.prefix = dir_ + "/out";
    st_.section0_file.open(st_.prefix + "_section0.txt");
  }
  void TearDown() override {
    st_.section_file.close();
    st_.section0_file.close();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string dir_;
  compile_state st_;
};

// Every keyword takes an action index of its own, so the action dictionary
// fills before a real grammar reaches this limit: the list is pre-filled.
TEST_F(Handlers, NineHundredNinetyNineEndStatesFitInOneSequence) {
  handle_section(st_, "<section id=\"1\" action_start=\"a\" start=\"b\" "
                      "action_end=\"c\" end=\"d\">\n");
  handle_sequence(st_, "<sequence ordre=\"variable\">\n");
  st_.T_end_state.assign(998, 0);
  handle_keyword(st_, "<keyword action=\"#end\">fin</keyword>\n");
  EXPECT_EQ(st_.T_end_state.size(), 999u);
  EXPECT_EXIT(handle_keyword(st_, "<keyword action=\"#end\">fin</keyword>\n"),
              testing::ExitedWithCode(1),
              "^ERREUR : cste MAX_END_STATE too small \n$");
}

TEST_F(Handlers, KeywordNumberRunsOverSections) {
  const char *section = "<section id=\"1\" action_start=\"a\" start=\"b\" "
                        "action_end=\"c\" end=\"d\">\n";
  handle_section(st_, section);
  handle_sequence(st_, "<sequence ordre=\"strict\">\n");
  handle_keyword(st_, "<keyword action=\"k\">mot</keyword>\n");
  handle_keyword(st_, "<keyword>no action: ignored</keyword>\n");
  handle_section(st_, section);
  handle_sequence(st_, "<sequence ordre=\"strict\">\n");
  handle_keyword(st_, "<keyword action=\"k\">mot</keyword>\n");
  // Section 1 closes with keyword number 1; the second section's keyword
  // takes number 1, not 0 again.
  EXPECT_EQ(T_dico_action[4], "action(1,1,0,\"k\",\"mot\")");
  EXPECT_EQ(T_dico_action[5], "action(1,1,1,\"#ENDSEQUENCE(1)\",\"\")");
  EXPECT_EQ(NbAction, 9);
  EXPECT_EQ(T_dico_action[8], "action(1,1,1,\"k\",\"mot\")");
  EXPECT_EQ(st_.keyword_number, 2);
}

}  // namespace

// Numbering of words and actions, and the dictionaries' capacity, the same
// for both dictionaries.
#include <gtest/gtest.h>

#include <string>

#include "slu_compile.h"

namespace {

using namespace slu::internal::compiler;

struct Dictionary {
  const char *name;
  bool (*enter)(compile_state &, const std::string &, int *, slu::internal::Failure *);
  int compile_state::*count;
  std::vector<std::string> compile_state::*table;
};

const Dictionary kDictionaries[] = {
    {"words", from_word_to_index, &compile_state::NbWord, &compile_state::T_dico_word},
    {"actions", from_action_to_index, &compile_state::NbAction, &compile_state::T_dico_action},
};

// The index of text in st's dictionary d; a failure fails the test.
int index_in(compile_state &st, const Dictionary &d, const std::string &text) {
  int index = -1;
  slu::internal::Failure failure;
  EXPECT_TRUE(d.enter(st, text, &index, &failure)) << d.name << ": " << text;
  return index;
}

TEST(Dictionaries, IndicesFollowFirstUseFromTwo) {
  for (const Dictionary &d : kDictionaries) {
    SCOPED_TRACE(d.name);
    compile_state st;
    EXPECT_EQ(index_in(st, d, "bonjour"), 2);
    EXPECT_EQ(index_in(st, d, "au"), 3);
    EXPECT_EQ(index_in(st, d, "bonjour"), 2);
    EXPECT_EQ(index_in(st, d, "Oui"), 4);  // case matters
    EXPECT_EQ(index_in(st, d, "oui"), 5);
    // The reserved texts are not matched: they get indices of their own.
    EXPECT_EQ(index_in(st, d, "<joker>"), 6);
    EXPECT_EQ(index_in(st, d, "<epsilon>"), 7);
    EXPECT_EQ(st.*d.count, 8);
    EXPECT_EQ((st.*d.table)[3], "au");
  }
  // The two dictionaries are independent.
  compile_state st;
  index_in(st, kDictionaries[0], "bonjour");
  EXPECT_EQ(index_in(st, kDictionaries[1], "au"), 2);
}

TEST(Dictionaries, IndexNineHundredNinetyEightIsTheLast) {
  for (const Dictionary &d : kDictionaries) {
    SCOPED_TRACE(d.name);
    compile_state st;
    for (int i = 2; i <= 998; ++i)
      ASSERT_EQ(index_in(st, d, "a" + std::to_string(i)), i);
    // Looking up a present text never changes the count, even when full.
    EXPECT_EQ(index_in(st, d, "a998"), 998);
    EXPECT_EQ(index_in(st, d, "a2"), 2);
    EXPECT_EQ(st.*d.count, 999);
    slu::internal::Failure failure;
    EXPECT_FALSE(d.enter(st, "one more", nullptr, &failure));
    EXPECT_EQ(failure.message, "cste MAX_SIZE_DICO too small");
    EXPECT_EQ(failure.detail, "");
    EXPECT_FALSE(failure.whole_line);
  }
}

}  // namespace

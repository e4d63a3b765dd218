// Numbering of words and actions, and the dictionaries' capacity.
#include <gtest/gtest.h>

#include <string>

#include "slu_compile.h"

namespace {

class Dictionaries : public testing::Test {
 protected:
  void SetUp() override { reset_dictionaries(); }
};

TEST_F(Dictionaries, IndicesFollowFirstUseFromTwo) {
  EXPECT_EQ(from_word_to_index("bonjour"), 2);
  EXPECT_EQ(from_word_to_index("au"), 3);
  EXPECT_EQ(from_word_to_index("bonjour"), 2);
  EXPECT_EQ(from_word_to_index("Oui"), 4);  // case matters
  EXPECT_EQ(from_word_to_index("oui"), 5);
  EXPECT_EQ(NbWord, 6);
  // The reserved texts are not matched: they get indices of their own.
  EXPECT_EQ(from_word_to_index("<joker>"), 6);
  EXPECT_EQ(from_word_to_index("<epsilon>"), 7);
  // The two dictionaries are independent.
  EXPECT_EQ(from_action_to_index("bonjour"), 2);
}

TEST_F(Dictionaries, IndexNineHundredNinetyEightIsTheLast) {
  for (int i = 2; i <= 998; ++i)
    ASSERT_EQ(from_action_to_index("a" + std::to_string(i)), i);
  // Looking up a present text never changes the count, even when full.
  EXPECT_EQ(from_action_to_index("a998"), 998);
  EXPECT_EQ(from_action_to_index("a2"), 2);
  EXPECT_EQ(NbAction, 999);
  EXPECT_EXIT(from_action_to_index("one more"), testing::ExitedWithCode(1),
              "^ERREUR : cste MAX_SIZE_DICO too small \n$");
}

TEST_F(Dictionaries, WordDictionaryHasTheSameCapacity) {
  for (int i = 2; i <= 998; ++i) from_word_to_index("w" + std::to_string(i));
  EXPECT_EXIT(from_word_to_index("w999"), testing::ExitedWithCode(1),
              "cste MAX_SIZE_DICO too small");
}

}  // namespace

// Number words: every form written for a value reads back as that value,
// the forms an author expects are there, and what is not a number is refused.
#include "number_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

using Words = std::vector<std::string>;

// Splits on whitespace by stream extraction; empty or all-blank text gives no words.
Words split(const std::string &text) {
  std::istringstream in(text);
  Words words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

TEST(NumberWords, EveryFormReadsBackAsItsValue) {
  // Every value from 0 to 9999 must have at least two forms, and each form must read back as that
  // value.
  for (long long v = 0; v <= 9999; ++v) {
    const auto forms = slu::internal::number_forms(v);
    ASSERT_GE(forms.size(), 2u) << v;  // digits, and words ("six" is both languages')
    for (const Words &form : forms) ASSERT_EQ(slu::internal::read_number(form), v) << v;
  }
  // Sample larger values up to 999999 round-trip the same way.
  for (long long v : {10000LL, 21000LL, 80000LL, 200000LL, 999999LL})
    for (const Words &form : slu::internal::number_forms(v))
      ASSERT_EQ(slu::internal::read_number(form), v) << v;
  // Values below zero or above kLargestNumber have no forms at all.
  EXPECT_TRUE(slu::internal::number_forms(-1).empty());
  EXPECT_TRUE(slu::internal::number_forms(slu::internal::kLargestNumber + 1).empty());
}

TEST(NumberWords, FormsAuthorsSay) {
  const struct {
    long long value;
    const char *said;
  } cases[] = {
      {21, "21"},
      {21, "twenty one"},
      {21, "twenty-one"},
      {21, "vingt et un"},
      {97, "quatre-vingt-dix-sept"},
      {97, "quatre vingt dix sept"},
      {70, "soixante-dix"},
      {71, "soixante et onze"},
      {80, "quatre-vingts"},
      {81, "quatre-vingt-un"},
      {200, "deux cents"},
      {201, "deux cent un"},
      {105, "one hundred and five"},
      {105, "one hundred five"},
      {2024, "two thousand twenty four"},
      {2024, "deux mille vingt-quatre"},
      {1000, "mille"},
      {80000, "quatre-vingt mille"},
      {0, "zero"},
      {0, "zéro"},
  };
  // Each spoken form must be one of number_forms(value) and must also read back as that value.
  for (const auto &c : cases) {
    const Words said = split(c.said);
    const auto forms = slu::internal::number_forms(c.value);
    EXPECT_NE(std::find(forms.begin(), forms.end(), said), forms.end()) << c.said;
    EXPECT_EQ(slu::internal::read_number(said), c.value) << c.said;
  }
}

TEST(NumberWords, EnglishFormsAloneAreThoseAfterTheDigits) {
  EXPECT_EQ(slu::internal::english_number_forms(21),
            (std::vector<Words>{{"twenty", "one"}, {"twenty-one"}}));
  // The English forms must equal the run of all forms that starts at index 1, just after the digit
  // form. They must also be fewer than all forms, so other forms follow them.
  for (long long v : {0LL, 7LL, 80LL, 105LL, 2024LL, 999999LL}) {
    const auto all = slu::internal::number_forms(v);
    const auto english = slu::internal::english_number_forms(v);
    ASSERT_FALSE(english.empty()) << v;
    ASSERT_LT(english.size(), all.size()) << v;
    EXPECT_TRUE(std::equal(english.begin(), english.end(), all.begin() + 1)) << v;
  }
  EXPECT_TRUE(slu::internal::english_number_forms(-1).empty());
}

TEST(NumberWords, NotNumbers) {
  // Empty input, plain words, a number word followed by a non-number word, "1234567" and digits
  // mixed with letters all read as nullopt.
  for (const char *said : {"", "kitchen", "twenty kitchen", "and one", "1234567", "12a"})
    EXPECT_EQ(slu::internal::read_number(split(said)), std::nullopt) << said;
}

}  // namespace

/*
 * Checks parse_int under each IntFormat setting (skipping leading space, requiring the whole text,
 * clamping) and split_words with a plain space or kBlankSeparators. The cases pin down exactly
 * which inputs each setting accepts and what value it gives.
 */
#include "text_scan.h"

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using slu::internal::IntFormat;
using slu::internal::parse_int;

TEST(ParseInt, EachFormatReadsWhatItsCallersNeed) {
  // The fields are given in the order skip_leading_space, whole_text, clamp; plain leaves all
  // three false.
  const IntFormat plain{};
  const IntFormat scanf_like{/*skip_leading_space=*/true};
  const IntFormat clamped{true, false, /*clamp=*/true};
  const IntFormat whole{false, /*whole_text=*/true};
  // Plain reads an optional sign then digits, ignores what follows, refuses a leading space, and
  // refuses values outside int. With clamping, out-of-range values become INT_MAX or INT_MIN.
  // Whole text refuses any trailing byte, even "\r".
  const struct {
    const char *text;
    IntFormat format;
    std::optional<int> value;
  } cases[] = {
      {"12", plain, 12},
      {"12abc", plain, 12},
      {"-3", plain, -3},
      {"+4", plain, 4},
      {"abc", plain, {}},
      {"", plain, {}},
      {"-", plain, {}},
      {"+-5", plain, {}},
      {" 5", plain, {}},
      {"2147483647", plain, INT_MAX},
      {"-2147483648", plain, INT_MIN},
      {"2147483648", plain, {}},
      {"-99999999999999999999999", plain, {}},
      {" \t\n-7x", scanf_like, -7},
      {"x", scanf_like, {}},
      {"99999999999999999999999", clamped, INT_MAX},
      {" -2147483649", clamped, INT_MIN},
      {"17", whole, 17},
      {"17\r", whole, {}},
      {"17 ", whole, {}},
  };
  for (const auto &c : cases) EXPECT_EQ(parse_int(c.text, c.format), c.value) << '"' << c.text << '"';
}

TEST(ParseInt, ReadsOnlyTheViewItIsGiven) {
  const std::string text = "12345";
  // Only "12" of "12345" is read, so parsing stops at the view's end rather than at a terminator.
  EXPECT_EQ(parse_int(std::string_view(text).substr(0, 2)), 12);
}

// Runs of separators give no empty words. With " " alone a tab stays inside a word, while
// kBlankSeparators also splits on tab, CR and LF.
TEST(SplitWords, RunsOfSeparatorsSplitAndEndsGiveNoWord) {
  const struct {
    const char *text;
    std::string_view separators;
    std::vector<std::string> words;
  } cases[] = {
      {"au revoir", " ", {"au", "revoir"}},
      {"  je voudrais  commander ", " ", {"je", "voudrais", "commander"}},
      {"   ", " ", {}},
      {"", " ", {}},
      {"x\ty z", " ", {"x\ty", "z"}},
      {"  je\tsuis \r\n", slu::internal::kBlankSeparators, {"je", "suis"}},
      {" \t\r\n", slu::internal::kBlankSeparators, {}},
      {"x\ty\r\n  z", slu::internal::kBlankSeparators, {"x", "y", "z"}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(slu::internal::split_words(c.text, c.separators), c.words) << '"' << c.text << '"';
}

}  // namespace

/*
 * Counts word errors as a Levenshtein distance over words split at blanks, kept in two rolling
 * rows.
 */
#include "word_errors.h"

#include <algorithm>
#include <string>
#include <vector>

#include "text_scan.h"

namespace slu::internal {

namespace {

std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  for_each_word(text, kBlankSeparators, [&words](std::string_view w) { words.push_back(w); });
  return words;
}

}  // namespace

long word_errors(std::string_view said, std::string_view heard) {
  const std::vector<std::string_view> a = words_of(said), b = words_of(heard);
  // One row of the edit distance table at a time.
  std::vector<long> row(b.size() + 1), next(b.size() + 1);
  // The first row compares an empty said with the first j words heard: j insertions.
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<long>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Column 0: the first i words said against nothing heard, i deletions.
    next[0] = static_cast<long>(i);
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The three terms are a deletion, an insertion and a match or substitution: "a b" against "a
      // c" gives 1. An empty said gives the number of words heard.
      next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    }
    std::swap(row, next);
  }
  // After the last swap, row holds the final row, so its last cell is the distance.
  return row[b.size()];
}

long word_count(std::string_view text) { return static_cast<long>(words_of(text).size()); }

}  // namespace slu::internal

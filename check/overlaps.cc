// Overlapping keywords: word strings that two keywords, or a keyword and a
// section's start or end words, can both read. The model then chooses
// between them by cost alone, often at a tie.
#include <algorithm>

#include "check_parts.h"
#include "text_scan.h"

namespace slu::internal {

namespace {

using Words = std::vector<std::string>;

std::string quoted(const Words &words) { return "\"" + join_words(words, " ") + "\""; }

// Whether part stands, word for word, somewhere inside whole.
bool contiguous_part(const Words &part, const Words &whole) {
  return part.size() <= whole.size() &&
         std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
}

// Whether longer (three or more words) reads shorter with some of its inner
// words left out: the same first and last words, and shorter's inner words
// in order among longer's.
bool reads_with_words_left_out(const Words &longer, const Words &shorter) {
  if (longer.size() < 3 || shorter.size() < 2 || shorter.size() >= longer.size() ||
      shorter.front() != longer.front() || shorter.back() != longer.back())
    return false;
  std::size_t k = 1;
  for (std::size_t i = 1; i + 1 < longer.size() && k + 1 < shorter.size(); ++i) {
    if (longer[i] == shorter[k]) ++k;
  }
  return k + 1 == shorter.size();
}

// The most words that end first and begin second, fewer than either has
// (0: none).
std::size_t end_start_overlap(const Words &first, const Words &second) {
  for (std::size_t n = std::min(first.size(), second.size()) - 1; n > 0; --n) {
    if (std::equal(first.end() - n, first.end(), second.begin())) return n;
  }
  return 0;
}

Finding overlap(const KeywordSource &keyword, const KeywordSource &other, OverlapForm form,
                const std::string &relation) {
  Finding finding;
  finding.line = keyword.line;
  finding.severity = Severity::kWarning;
  finding.kind = FindingKind::kOverlap;
  finding.form = form;
  finding.words = keyword.words;
  finding.other_words = other.words;
  finding.other_line = other.line;
  finding.same_action = keyword.action == other.action;
  finding.message = quoted(keyword.words) + " (" + keyword.action + ") " + relation + " of line " +
                    std::to_string(other.line) + " (" + other.action + ")";
  return finding;
}

// The overlap of two keywords of a section, reported on the later one's
// line; false when they have none.
bool keyword_overlap(const KeywordSource &earlier, const KeywordSource &later, Finding *finding) {
  const Words &a = earlier.words;
  const Words &b = later.words;
  const std::string other = quoted(a);
  if (a == b) {
    *finding = overlap(later, earlier, OverlapForm::kSameWords, "has the same words as the keyword");
  } else if (contiguous_part(b, a)) {
    *finding = overlap(later, earlier, OverlapForm::kPartOf, "is a part of " + other);
  } else if (contiguous_part(a, b)) {
    *finding = overlap(later, earlier, OverlapForm::kPartOf, "holds " + other);
  } else if (reads_with_words_left_out(a, b)) {
    *finding = overlap(later, earlier, OverlapForm::kSkipReads,
                       "is read, with inner words left out, by " + other);
  } else if (reads_with_words_left_out(b, a)) {
    *finding = overlap(later, earlier, OverlapForm::kSkipReads,
                       "reads, with inner words left out, " + other);
  } else if (const std::size_t n = end_start_overlap(a, b); n > 0) {
    *finding = overlap(later, earlier, OverlapForm::kEndStart,
                       "begins with " + quoted(Words(b.begin(), b.begin() + n)) + ", the end of " +
                           other);
  } else if (const std::size_t m = end_start_overlap(b, a); m > 0) {
    *finding = overlap(later, earlier, OverlapForm::kEndStart,
                       "ends with " + quoted(Words(b.end() - m, b.end())) + ", the beginning of " +
                           other);
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::vector<Finding> overlap_findings(const GrammarSources &sources, const SectionSource &section) {
  std::vector<Finding> findings;
  std::vector<const KeywordSource *> keywords;
  for (const KeywordSource &keyword : sources.keywords) {
    if (keyword.section == section.number && !keyword.words.empty()) keywords.push_back(&keyword);
  }
  for (std::size_t j = 0; j < keywords.size(); ++j) {
    for (std::size_t i = 0; i < j; ++i) {
      Finding finding;
      if (keyword_overlap(*keywords[i], *keywords[j], &finding)) findings.push_back(std::move(finding));
    }
  }

  // Start and end words are read wherever they stand, as are the keywords
  // of every section.
  const struct {
    const Words &words;
    OverlapForm form;
    const char *name;
  } section_words[] = {{section.start, OverlapForm::kStartWords, "start"},
                       {section.end, OverlapForm::kEndWords, "end"}};
  for (const auto &[words, form, name] : section_words) {
    if (words.empty()) continue;
    for (const KeywordSource &keyword : sources.keywords) {
      if (keyword.words != words) continue;
      Finding finding;
      finding.line = section.line;
      finding.severity = Severity::kWarning;
      finding.kind = FindingKind::kOverlap;
      finding.form = form;
      finding.words = words;
      finding.other_words = keyword.words;
      finding.other_line = keyword.line;
      finding.message = std::string(name) + " words " + quoted(words) +
                        " are the words of the keyword of line " + std::to_string(keyword.line) +
                        " (" + keyword.action + ")";
      findings.push_back(std::move(finding));
    }
  }
  return findings;
}

}  // namespace slu::internal

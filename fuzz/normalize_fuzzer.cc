// Arbitrary text for slu_understand's --normalize: the words it gives are
// never empty and hold no separator; a word in UTF-8 holds no Unicode space
// and has no punctuation at either end (a word that is not UTF-8 is kept as
// it was, separators aside). A word of the table normalises to the words of
// the same text joined by blanks.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <utf8proc.h>

#include "normalize.h"
#include "text_scan.h"

namespace {

[[noreturn]] void broken(const char *what, const std::string &word) {
  std::fprintf(stderr, "normalize_fuzzer: %s: \"%s\"\n", what, word.c_str());
  std::abort();
}

// The code points of text, or false when it is not UTF-8.
bool code_points(std::string_view text, std::vector<utf8proc_int32_t> *out) {
  out->clear();
  for (std::size_t i = 0; i < text.size();) {
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t n =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t *>(text.data() + i),
                         static_cast<utf8proc_ssize_t>(text.size() - i), &c);
    if (n <= 0) return false;
    out->push_back(c);
    i += static_cast<std::size_t>(n);
  }
  return true;
}

bool is_punctuation(utf8proc_int32_t c) {
  const utf8proc_category_t category = utf8proc_category(c);
  return category >= UTF8PROC_CATEGORY_PC && category <= UTF8PROC_CATEGORY_PO;
}

bool is_space(utf8proc_int32_t c) {
  const utf8proc_category_t category = utf8proc_category(c);
  return category >= UTF8PROC_CATEGORY_ZS && category <= UTF8PROC_CATEGORY_ZP;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  std::vector<std::string> words = {"kept"};
  slu::internal::append_normalized_words(text, &words);
  if (words.front() != "kept") broken("an earlier word changed", words.front());
  words.erase(words.begin());

  std::vector<utf8proc_int32_t> points;
  for (const std::string &word : words) {
    if (word.empty()) broken("empty word", word);
    if (word.find_first_of(slu::internal::kBlankSeparators) != std::string::npos)
      broken("separator in a word", word);
    if (!code_points(word, &points)) continue;
    for (const utf8proc_int32_t c : points) {
      if (is_space(c)) broken("Unicode space in a word", word);
    }
    if (is_punctuation(points.front()) || is_punctuation(points.back()))
      broken("punctuation at an end", word);
  }
  if (slu::internal::normalized_key(text) != slu::internal::join_words(words, " "))
    broken("key and words differ", slu::internal::normalized_key(text));
  return 0;
}

#include "normalize.h"

#include <cstdlib>
#include <memory>

#include <utf8proc.h>

#include "text_scan.h"

namespace slu::internal {

namespace {

// Before case folding: typographic apostrophes become ', Unicode spaces a
// blank (so that they separate words).
utf8proc_int32_t unify_apostrophes_and_spaces(utf8proc_int32_t c, void *) {
  switch (c) {
    case 0x2018:  // left single quotation mark
    case 0x2019:  // right single quotation mark
    case 0x201B:  // single high-reversed-9 quotation mark
    case 0x02BC:  // modifier letter apostrophe
    case 0xFF07:  // fullwidth apostrophe
      return '\'';
    default:
      break;
  }
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return ' ';
    default:
      return c;
  }
}

bool is_punctuation(utf8proc_int32_t c) {
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
      return true;
    default:
      return false;
  }
}

// The code point that starts at text[i] and its length in bytes (valid
// UTF-8: utf8proc's own output).
utf8proc_int32_t code_point_at(std::string_view text, std::size_t i, std::size_t *length) {
  utf8proc_int32_t c = 0;
  const utf8proc_ssize_t n = utf8proc_iterate(
      reinterpret_cast<const utf8proc_uint8_t *>(text.data() + i),
      static_cast<utf8proc_ssize_t>(text.size() - i), &c);
  *length = n > 0 ? static_cast<std::size_t>(n) : 1;
  return c;
}

// word without the punctuation at its two ends.
std::string_view strip_punctuation(std::string_view word) {
  std::size_t length = 0;
  while (!word.empty() && is_punctuation(code_point_at(word, 0, &length))) word.remove_prefix(length);
  while (!word.empty()) {
    std::size_t start = word.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(word[start]) & 0xC0) == 0x80) --start;
    if (!is_punctuation(code_point_at(word, start, &length))) break;
    word.remove_suffix(word.size() - start);
  }
  return word;
}

struct FreeDeleter {
  void operator()(utf8proc_uint8_t *p) const { std::free(p); }
};

constexpr utf8proc_option_t kMapOptions =
    static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD);

// The non-starters (combining class above 0) at the start and at the end of
// what c maps to before the canonical ordering; all of it when every code
// point of it is one.
struct NonStarters {
  int leading = 0;
  int trailing = 0;
  bool all = false;
};

NonStarters non_starters(utf8proc_int32_t c) {
  constexpr utf8proc_ssize_t kMostMapped = 32;  // no code point maps to more than 4
  utf8proc_int32_t mapped[kMostMapped];
  const utf8proc_ssize_t n = utf8proc_decompose_char(unify_apostrophes_and_spaces(c, nullptr),
                                                     mapped, kMostMapped, kMapOptions, nullptr);
  NonStarters count;
  if (n <= 0 || n > kMostMapped) return count;
  const auto starter = [&mapped](utf8proc_ssize_t i) {
    return utf8proc_get_property(mapped[i])->combining_class == 0;
  };
  while (count.leading < n && !starter(count.leading)) ++count.leading;
  count.all = count.leading == n;
  while (count.trailing < n && !starter(n - 1 - count.trailing)) ++count.trailing;
  return count;
}

// Appends the normalised words of one word as split at blanks.
void append_normalized(std::string_view word, std::vector<std::string> *out) {
  const std::string safe = stream_safe(word);
  utf8proc_uint8_t *mapped = nullptr;
  const utf8proc_ssize_t length = utf8proc_map_custom(
      reinterpret_cast<const utf8proc_uint8_t *>(safe.data()),
      static_cast<utf8proc_ssize_t>(safe.size()), &mapped, kMapOptions,
      unify_apostrophes_and_spaces, nullptr);
  const std::unique_ptr<utf8proc_uint8_t, FreeDeleter> owner(mapped);
  if (length < 0) {  // not UTF-8
    out->emplace_back(word);
    return;
  }
  const std::string_view text(reinterpret_cast<const char *>(mapped), static_cast<std::size_t>(length));
  for_each_word(text, kBlankSeparators, [out](std::string_view piece) {
    const std::string_view stripped = strip_punctuation(piece);
    if (!stripped.empty()) out->emplace_back(stripped);
  });
}

}  // namespace

std::string stream_safe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  int run = 0;  // non-starters in a row
  std::size_t i = 0;
  while (i < text.size()) {
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t n =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t *>(text.data() + i),
                         static_cast<utf8proc_ssize_t>(text.size() - i), &c);
    if (n <= 0) return std::string(text);  // not UTF-8: left as it is
    const NonStarters count = non_starters(c);
    if (run + count.leading > kMaxNonStarters) {
      out += kGraphemeJoiner;
      run = 0;
    }
    run = count.all ? run + count.leading : count.trailing;
    out.append(text.data() + i, static_cast<std::size_t>(n));
    i += static_cast<std::size_t>(n);
  }
  return out;
}

void append_normalized_words(std::string_view text, std::vector<std::string> *out) {
  for_each_word(text, kBlankSeparators,
                [out](std::string_view word) { append_normalized(word, out); });
}

std::string normalized_key(std::string_view key) {
  std::vector<std::string> words;
  append_normalized_words(key, &words);  // never an empty word
  return join_words(words, " ");
}

}  // namespace slu::internal

/*
 * Implements the integer reader and the word splitter and joiner declared in text_scan.h.
 * parse_int finds the sign and digit run by hand, converts the digits with from_chars, then checks
 * the result against the int range for that sign. split_words collects what for_each_word emits.
 */
#include "text_scan.h"

#include <cctype>
#include <charconv>
#include <climits>

namespace slu::internal {

std::optional<int> parse_int(std::string_view text, IntFormat format) {
  std::size_t i = 0;
  if (format.skip_leading_space) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::size_t end = i;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  // A sign with no digits after it, as in "-x", gives nothing.
  if (end == i) return std::nullopt;
  if (format.whole_text && end != text.size()) return std::nullopt;

  unsigned long long magnitude = 0;
  const auto [stop, error] = std::from_chars(text.data() + i, text.data() + end, magnitude);
  (void)stop;
  // The negative limit is one larger, so "-2147483648" (magnitude 2147483648) still fits.
  const unsigned long long limit =
      negative ? static_cast<unsigned long long>(INT_MAX) + 1 : INT_MAX;
  // The digits are known to exist, so an error here can only be an unsigned long long overflow; it
  // is clamped or refused like any out-of-range value.
  if (error != std::errc() || magnitude > limit) {
    if (!format.clamp) return std::nullopt;
    return negative ? INT_MIN : INT_MAX;
  }
  // Negating through long long turns magnitude INT_MAX+1 into INT_MIN without int overflow.
  return negative ? static_cast<int>(-static_cast<long long>(magnitude))
                  : static_cast<int>(magnitude);
}

std::vector<std::string> split_words(std::string_view text, std::string_view separators) {
  std::vector<std::string> words;
  for_each_word(text, separators, [&](std::string_view w) { words.emplace_back(w); });
  return words;
}

std::string join_words(const std::vector<std::string> &words, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The separator goes only between words, so an empty list gives an empty string.
    if (i > 0) out += separator;
    out += words[i];
  }
  return out;
}

}  // namespace slu::internal

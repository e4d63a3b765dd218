// Small text readers shared by every program: integers at the start of a
// text, and words between separators. Each caller picks the options its
// format needs; the rules themselves live here once.
#ifndef COMMON_TEXT_SCAN_H
#define COMMON_TEXT_SCAN_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace slu {

// How parse_int reads a number.
struct IntFormat {
  // White space (as isspace says) before the number is skipped, as a "%d"
  // conversion or atoi does; otherwise the number must stand first.
  bool skip_leading_space = false;
  // Nothing may follow the digits; otherwise whatever follows is ignored.
  bool whole_text = false;
  // A number beyond the int range becomes INT_MIN or INT_MAX; otherwise it
  // is refused.
  bool clamp = false;
};

// Reads an optional sign and at least one decimal digit from the start of
// text. Returns nothing when there is no such number, or when the format
// refuses what follows it or its size.
std::optional<int> parse_int(std::string_view text, IntFormat format = {});

// The separators between the words of an utterance.
inline constexpr std::string_view kBlankSeparators = " \t\n\r";

// The words of text: runs of separators split it, and separators at either
// end give no word.
std::vector<std::string> split_words(std::string_view text, std::string_view separators);

// The words joined with separator between each two (an empty word keeps
// its separators).
std::string join_words(const std::vector<std::string> &words, std::string_view separator);

// Calls emit(word) for each word of text, in order, as split_words cuts them,
// without building a list.
template <class Emit>
void for_each_word(std::string_view text, std::string_view separators, Emit emit) {
  std::size_t pos = text.find_first_not_of(separators);
  while (pos != std::string_view::npos) {
    const std::size_t end = text.find_first_of(separators, pos);
    emit(text.substr(pos, end == std::string_view::npos ? end : end - pos));
    if (end == std::string_view::npos) break;
    pos = text.find_first_not_of(separators, end);
  }
}

}  // namespace slu

#endif  // COMMON_TEXT_SCAN_H

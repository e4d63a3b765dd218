// Small text readers shared by every program: integers at the start of a
// text, and words between separators. Each caller picks the options its
// format needs; the rules themselves live here once.
#ifndef COMMON_TEXT_SCAN_H
#define COMMON_TEXT_SCAN_H

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace slu::internal {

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

// A path as another program's operand: one that begins with '-' would be
// read as an option (and "-" alone as standard input), so it is given as
// "./<path>"; such a path is always relative.
inline std::string operand_path(std::string_view path) {
  return !path.empty() && path[0] == '-' ? "./" + std::string(path) : std::string(path);
}

// Calls emit(word) for each word of text, in order, as split_words cuts them,
// without building a list.
template <class Emit>
void for_each_word(std::string_view text, std::string_view separators, Emit emit) {
  std::array<bool, 256> is_separator{};
  for (const char c : separators) is_separator[static_cast<unsigned char>(c)] = true;
  const auto separator_at = [&](std::size_t i) {
    return is_separator[static_cast<unsigned char>(text[i])];
  };
  std::size_t pos = 0;
  for (;;) {
    while (pos < text.size() && separator_at(pos)) ++pos;
    if (pos == text.size()) return;
    const std::size_t start = pos;
    while (pos < text.size() && !separator_at(pos)) ++pos;
    emit(text.substr(start, pos - start));
  }
}

}  // namespace slu::internal

#endif  // COMMON_TEXT_SCAN_H

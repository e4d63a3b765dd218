// Cardinal numbers from the words that say them, for the number slots of a
// grammar's keywords.
#ifndef COMMON_NUMBER_WORDS_H
#define COMMON_NUMBER_WORDS_H

#include <charconv>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace slu {

// The integer that the words say; nothing when they say none. Reads one
// word of decimal digits.
inline std::optional<long long> read_number(const std::vector<std::string> &words) {
  if (words.size() != 1 || words[0].empty()) return std::nullopt;
  const std::string &word = words[0];
  long long value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || word[0] == '-')
    return std::nullopt;
  return value;
}

}  // namespace slu

#endif  // COMMON_NUMBER_WORDS_H

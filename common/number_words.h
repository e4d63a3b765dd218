// Cardinal numbers said in English or in French, as words or as digits.
// number_forms() writes a value the ways a speaker says it, read_number()
// reads a value back from its words; both work from the same word tables,
// so that what the compiler accepts is what the reader understands.
#ifndef COMMON_NUMBER_WORDS_H
#define COMMON_NUMBER_WORDS_H

#include <optional>
#include <string>
#include <vector>

namespace slu::internal {

// The name of the slot of "$number" in a pattern keyword; no list may
// take it.
inline constexpr char kNumberSlot[] = "number";

// The largest value that number_forms() writes and read_number() reads.
inline constexpr long long kLargestNumber = 999999;

// The word sequences that say `value` (0 to kLargestNumber): its digits as
// one word, then English forms ("twenty one", "twenty-one", "one hundred
// and five"), then French forms ("vingt et un", "quatre-vingt-dix-sept",
// "quatre vingt dix sept"). No form is given twice. Empty outside the range.
std::vector<std::vector<std::string>> number_forms(long long value);

// The English forms among them alone, in the same order.
std::vector<std::vector<std::string>> english_number_forms(long long value);

// The value of a number said as one word of digits, or as English or French
// number words (words may join parts with "-": "vingt-deux"). Empty when
// the words are not a number of these forms.
std::optional<long long> read_number(const std::vector<std::string> &words);

}  // namespace slu::internal

#endif  // COMMON_NUMBER_WORDS_H

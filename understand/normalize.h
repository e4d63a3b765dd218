// The normalisation of --normalize: the same for the words of the input and
// for the keys of the word table, so that both meet.
#ifndef UNDERSTAND_NORMALIZE_H
#define UNDERSTAND_NORMALIZE_H

#include <string>
#include <string_view>
#include <vector>

namespace slu::internal {

// Appends to *out the words of text, normalised: text is split at blanks,
// tabs, carriage returns, newlines and every Unicode space; each word gets
// Unicode case folding and composition (NFC), typographic apostrophes
// (U+2018, U+2019, U+201B, U+02BC, U+FF07) become ', and punctuation
// (Unicode categories P*) is stripped from both of its ends. A word left
// empty is dropped. A word that is not valid UTF-8 is kept as it is. Each
// word is made stream-safe first (below): the time is linear in the text.
void append_normalized_words(std::string_view text, std::vector<std::string> *out);

// Unicode's stream-safe text format (UAX #15): the combining grapheme
// joiner U+034F before any code point that would make more than
// kMaxNonStarters non-starters in a row, once each code point is case
// folded and decomposed. The canonical ordering of the normalisation sorts
// each run of non-starters in the time of its length squared: runs of at
// most 30 keep it linear in the text. Text that is not UTF-8 comes back as
// it is.
constexpr int kMaxNonStarters = 30;
constexpr char kGraphemeJoiner[] = "\xCD\x8F";  // U+034F in UTF-8
std::string stream_safe(std::string_view text);

// One word of the word table normalised as above; empty when nothing is
// left of it. (A key that splits into several words is joined back with
// single blanks: no input word can match it.)
std::string normalized_key(std::string_view key);

}  // namespace slu::internal

#endif  // UNDERSTAND_NORMALIZE_H

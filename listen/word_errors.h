// Word errors of a transcript against what was said.
#ifndef LISTEN_WORD_ERRORS_H
#define LISTEN_WORD_ERRORS_H

#include <string_view>

namespace slu::internal {

// The least number of words substituted, inserted and deleted that turn
// the words of `said` into those of `heard` (words split at blanks).
long word_errors(std::string_view said, std::string_view heard);

// The number of words of text.
long word_count(std::string_view text);

}  // namespace slu::internal

#endif  // LISTEN_WORD_ERRORS_H

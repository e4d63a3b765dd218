// N-best lists as recognisers write them, one JSON object a line.
#ifndef UNDERSTAND_NBEST_INPUT_H
#define UNDERSTAND_NBEST_INPUT_H

#include <string>
#include <string_view>
#include <vector>

#include "slu/understand.h"

namespace slu::internal {

// Reads one line holding an N-best list, in one of these forms:
//   {"alternatives":[{"text":<t>,"confidence":<c>},...]}  (Vosk's)
//   {"hypotheses":[{"text":<t>,"score":<s>},...]}          (PocketSphinx's)
//   {"text":<t>}                                            (a single result)
// other members are ignored, and a hypothesis without its score scores 0.
// Returns false with *error saying what is wrong (not JSON, no list, a
// hypothesis without text).
bool parse_nbest_line(std::string_view line, std::vector<Hypothesis> *hypotheses,
                      std::string *error);

}  // namespace slu::internal

#endif  // UNDERSTAND_NBEST_INPUT_H

// The JSON object that slu_understand writes for each input line.
#ifndef UNDERSTAND_JSON_OUTPUT_H
#define UNDERSTAND_JSON_OUTPUT_H

#include <string>
#include <string_view>

#include "slu/understand.h"

namespace slu {

// Appends to *out one line of JSON:
//   {"line":<n>,"text":<text>,"analyses":[{"cost":<c>,"actions":[{"action":<a>,
//    "words":[<w>,...]},...]},...]}
// best analysis first; then "budget_reached":true and "asked":<n> when the
// search stopped at its budget, and "error":<text> when the utterance was
// not understood. Bytes that are not UTF-8 are written as U+FFFD.
void append_json_line(long number, std::string_view text, const Understanding &understanding,
                      std::string *out);

// The same for a line that was not kept: {"line":<n>,"analyses":[],"error":<error>}.
void append_json_error(long number, const std::string &error, std::string *out);

}  // namespace slu

#endif  // UNDERSTAND_JSON_OUTPUT_H

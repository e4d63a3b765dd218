// The JSON object that slu_understand writes for each input line.
#ifndef UNDERSTAND_JSON_OUTPUT_H
#define UNDERSTAND_JSON_OUTPUT_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "slu/understand.h"

namespace slu::internal {

// Appends to *out one line of JSON:
//   {"line":<n>,"text":<text>,"analyses":[{"cost":<c>,"actions":[<action>,...]},...]}
// best analysis first; then "budget_reached":true and "asked":<n> when the
// search stopped at its budget, and "error":<text> when the utterance was
// not understood. Each action is
//   {"action":<text>,"words":[<w>,...],"code":<n>,"kind":<kind>,"section":<s>,
//    "sequence":<q>,"keyword":<k>,"name":<name>,"content":<content>,
//    "slots":[{"name":<name>,"value":<value>,"words":[<w>,...]},...]}
// with null for a number the action has none of (-1), and a slot's value a
// string for a list, an integer for a number (null when its words say none).
// Bytes that are not UTF-8 are written as U+FFFD. Each thread writes into a
// buffer of its own, kept from call to call.
void append_json_line(long number, std::string_view text, const Understanding &understanding,
                      std::string *out);

// Appends one line of JSON for an N-best list: the leading members (a key
// and its value as JSON text, e.g. {"line", "3"}), then
//   "text":<the chosen hypothesis>,"chosen":<its index, null for none>,
//   "hypotheses":[{"text":<t>,"score":<s>,"posterior":<p>,"complete":<b>,
//                  "total":<t>},...]
// and the chosen hypothesis's analyses as append_json_line writes them.
void append_nbest_json_line(const std::vector<std::pair<std::string, std::string>> &leading,
                            const NbestUnderstanding &nbest, std::string *out);

// The same for a line that was not kept: {"line":<n>,"analyses":[],"error":<error>}.
void append_json_error(long number, const std::string &error, std::string *out);

}  // namespace slu::internal

#endif  // UNDERSTAND_JSON_OUTPUT_H

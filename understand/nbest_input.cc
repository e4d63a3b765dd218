/*
 * Turns one line of JSON into hypotheses: parse_nbest_line parses it without exceptions, then
 * takes the first of an "alternatives" list, a "hypotheses" list or a lone string "text".
 * read_list fills the vector from either list, reading each score under its form's key.
 */
#include "nbest_input.h"

#include <nlohmann/json.hpp>

namespace slu::internal {

namespace {

using nlohmann::json;

// Stops at the first bad item; the hypotheses appended before it stay in the vector.
bool read_list(const json &list, const char *score_key, std::vector<Hypothesis> *hypotheses,
               std::string *error) {
  if (!list.is_array()) {
    *error = "the list of hypotheses is not an array";
    return false;
  }
  for (const json &item : list) {
    const auto text = item.is_object() ? item.find("text") : item.end();
    if (!item.is_object() || text == item.end() || !text->is_string()) {
      *error = "a hypothesis without text";
      return false;
    }
    Hypothesis &h = hypotheses->emplace_back();
    h.text = text->get<std::string>();
    const auto score = item.find(score_key);
    if (score != item.end()) {
      if (!score->is_number()) {
        *error = std::string("a hypothesis whose ") + score_key + " is not a number";
        return false;
      }
      h.score = score->get<double>();
    }
  }
  return true;
}

}  // namespace

bool parse_nbest_line(std::string_view line, std::vector<Hypothesis> *hypotheses,
                      std::string *error) {
  hypotheses->clear();
  // With exceptions off, text that is not JSON yields a discarded value instead of throwing.
  const json object = json::parse(line.begin(), line.end(), nullptr, false);
  if (object.is_discarded() || !object.is_object()) {
    *error = "not a JSON object";
    return false;
  }
  // "alternatives" wins when both lists are present, and an empty array returns true with no
  // hypotheses.
  if (const auto list = object.find("alternatives"); list != object.end())
    return read_list(*list, "confidence", hypotheses, error);
  if (const auto list = object.find("hypotheses"); list != object.end())
    return read_list(*list, "score", hypotheses, error);
  if (const auto text = object.find("text"); text != object.end() && text->is_string()) {
    // The single hypothesis scores 0.
    hypotheses->push_back({text->get<std::string>(), 0});
    return true;
  }
  *error = "no \"alternatives\", \"hypotheses\" or \"text\"";
  return false;
}

}  // namespace slu::internal

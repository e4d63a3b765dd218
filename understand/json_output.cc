#include "json_output.h"

#include <nlohmann/json.hpp>

namespace slu {

namespace {

using Json = nlohmann::ordered_json;  // fields in the order written

void append_dump(const Json &object, std::string *out) {
  *out += object.dump(-1, ' ', false, Json::error_handler_t::replace);
  *out += '\n';
}

}  // namespace

void append_json_line(long number, std::string_view text, const Understanding &understanding,
                      std::string *out) {
  Json analyses = Json::array();
  for (const Analysis &analysis : understanding.analyses) {
    Json actions = Json::array();
    for (const Action &action : analysis.actions)
      actions.push_back(Json{{"action", action.text}, {"words", action.words}});
    analyses.push_back(Json{{"cost", analysis.cost}, {"actions", std::move(actions)}});
  }
  Json object = {{"line", number}, {"text", text}, {"analyses", std::move(analyses)}};
  if (understanding.budget_reached) {
    object["budget_reached"] = true;
    object["asked"] = understanding.asked;
  }
  if (!understanding.error.empty()) object["error"] = understanding.error;
  append_dump(object, out);
}

void append_json_error(long number, const std::string &error, std::string *out) {
  append_dump(Json{{"line", number}, {"analyses", Json::array()}, {"error", error}}, out);
}

}  // namespace slu

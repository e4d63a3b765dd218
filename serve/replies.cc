// Each endpoint as a function from the request's body to a status and a
// JSON body.
#include <ctime>
#include <initializer_list>
#include <utility>

#include <nlohmann/json.hpp>

#include "expect.h"
#include "input_lines.h"
#include "json_output.h"
#include "serve.h"

namespace slu::internal {

namespace {

using nlohmann::json;

// The JSON types a request field may take; read_object checks each field that is present against
// one of them.
enum class Kind { kString, kInteger, kBool };

// One allowed field of a request object: its key, its Kind, and whether it must be present. Each
// endpoint passes its list inline.
struct Field {
  const char *name;
  Kind kind;
  bool required;
};

// Reads the body as a JSON object with these fields only, each of its kind.
// Returns false with the 400 reply's message.
bool read_object(std::string_view body, std::initializer_list<Field> fields, json *object,
                 std::string *error) {
  // json::parse throws parse_error on malformed input, an empty body included. Catching it lets
  // the caller answer 400 instead of the server's exception handler answering 500.
  try {
    *object = json::parse(body.begin(), body.end());
  } catch (const json::parse_error &e) {
    *error = std::string("bad JSON: ") + e.what();
    return false;
  }
  if (!object->is_object()) {
    *error = "a JSON object expected";
    return false;
  }
  // Any key that is not listed is refused. The keys come in the sorted order of nlohmann::json's
  // std::map, so when there are several faults, the one for the alphabetically first key is
  // reported.
  for (const auto &item : object->items()) {
    const Field *field = nullptr;
    // A linear scan is enough, since every field list passed here has at most four entries.
    for (const Field &known : fields)
      if (item.key() == known.name) field = &known;
    if (!field) {
      *error = "unknown field: " + item.key();
      return false;
    }
    const json &value = item.value();
    // is_number_integer is false for 2.0, so an nbest written as 2.0 is refused with "an integer
    // expected".
    const bool good = field->kind == Kind::kString    ? value.is_string()
                      : field->kind == Kind::kInteger ? value.is_number_integer()
                                                      : value.is_boolean();
    if (!good) {
      const char *what = field->kind == Kind::kString    ? "a string"
                         : field->kind == Kind::kInteger ? "an integer"
                                                         : "true or false";
      *error = "field " + item.key() + ": " + what + " expected";
      return false;
    }
  }
  // Presence is checked only after every key and type has passed, so a body with a bad field and a
  // missing field reports the bad one.
  for (const Field &field : fields) {
    if (field.required && !object->contains(field.name)) {
      *error = std::string("missing field: ") + field.name;
      return false;
    }
  }
  return true;
}

// The "nbest" and "context" fields as a Request; false with the message.
bool read_request(const json &object, Request *request, std::string *error) {
  if (object.contains("nbest")) {
    const json &nbest = object["nbest"];
    // The range is checked on the 64-bit value before narrowing to int, so 5000000000 is refused
    // rather than wrapping around.
    if (!nbest.is_number_integer() || nbest.get<long long>() < 1 ||
        nbest.get<long long>() > kMaxAnalyses) {
      *error = "field nbest: an integer from 1 to " + std::to_string(kMaxAnalyses) + " expected";
      return false;
    }
    request->nbest = static_cast<int>(nbest.get<long long>());
  }
  // get<std::string> would throw on a non-string, but read_object has already required context to
  // be a string.
  if (object.contains("context")) request->context = object["context"].get<std::string>();
  return true;
}

Reply understood(const Understander &understander, const json &object) {
  Request request;
  std::string error;
  if (!read_request(object, &request, &error)) return error_reply(400, error);
  // read_object has already required text to be present and a string, so get_ref does not throw
  // and the text is not copied.
  const std::string &text = object["text"].get_ref<const std::string &>();
  // The longest line that slu_understand reads, and its answer beyond.
  if (text.size() > kMaxLineBytes) {
    Reply reply;
    append_json_error(1, "line longer than " + std::to_string(kMaxLineBytes) + " bytes",
                      &reply.body);
    return reply;
  }
  // One understanding per thread, whose memory serves every request.
  thread_local Understanding understanding;
  // understand_line refills this thread's reused Understanding in place, and the reply is built
  // from it before the function returns.
  understander.understand_line(text, request, &understanding);
  Reply reply;
  append_json_line(1, text, understanding, &reply.body);
  return reply;
}

// A grammar that does not compile: 422, its message and line.
Reply grammar_refused(const Failure &failure) {
  // A failure line of 0 or below leaves "line" out of the object.
  json out = {{"error", failure_text(failure)}};
  if (failure.line > 0) out["line"] = failure.line;
  // error_handler_t::replace writes invalid UTF-8 in a message as U+FFFD instead of letting dump
  // throw.
  return Reply{422, out.dump(-1, ' ', false, json::error_handler_t::replace) + "\n"};
}

// Formats a time as UTC to whole seconds with a trailing Z. gmtime_r is used because replies run
// on several threads, and gmtime shares one static buffer. The 20-character result fits easily in
// 32 bytes.
std::string utc_time(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// Writes compact one-line JSON with a line end, replacing invalid UTF-8 rather than throwing.
std::string dumped(const json &value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace

// Every 400 and 404 in this file comes from here, as do the bodies written by the server's error
// and exception handlers.
Reply error_reply(int status, const std::string &message) {
  return Reply{status, dumped(json{{"error", message}})};
}

Reply understand_reply(const ServedModels &models, std::string_view body) {
  json object;
  std::string error;
  if (!read_object(body,
                   {{"text", Kind::kString, true},
                    {"nbest", Kind::kInteger, false},
                    {"context", Kind::kString, false},
                    {"model", Kind::kString, false}},
                   &object, &error))
    return error_reply(400, error);
  // A missing "model" gives the empty name, which find answers with the default model; a name no
  // model has gets a 404.
  const std::string name = object.value("model", std::string());
  const std::shared_ptr<const ServedModel> model = models.find(name);
  if (!model) return error_reply(404, "unknown model: " + name);
  return understood(*model->understander, object);
}

Reply models_reply(const ServedModels &models) {
  // The default and the list come from one snapshot taken by all(), so they agree even while a
  // reload is swapping models.
  const std::vector<std::shared_ptr<const ServedModel>> all = models.all();
  json list = json::array();
  for (const std::shared_ptr<const ServedModel> &model : all) {
    list.push_back({{"name", model->name},
                    {"prefix", model->prefix},
                    {"loaded_at", utc_time(model->loaded_at)},
                    {"load_seconds", model->load_seconds},
                    {"loads", model->loads}});
  }
  // The first model in command-line order is the default; an empty list gives an empty name.
  json out = {{"default", all.empty() ? std::string() : all.front()->name}, {"models", list}};
  return Reply{200, dumped(out)};
}

Reply health_reply(const ServedModels &models) {
  return Reply{200, dumped(json{{"status", "ok"}, {"models", models.all().size()}})};
}

Reply check_reply(GrammarScratch *scratch, std::string_view body, bool is_json) {
  // Without a JSON Content-Type, the whole body is the grammar and every option stays off. A JSON
  // body replaces the grammar with its "grammar" field and sets the options from its other fields.
  std::string grammar(body);
  CheckSettings settings;
  bool phrases = false;
  bool strict = false;
  if (is_json) {
    json object;
    std::string error;
    if (!read_object(body,
                     {{"grammar", Kind::kString, true},
                      {"phrases", Kind::kBool, false},
                      {"strict", Kind::kBool, false},
                      {"all_overlaps", Kind::kBool, false}},
                     &object, &error))
      return error_reply(400, error);
    grammar = object["grammar"].get<std::string>();
    phrases = object.value("phrases", false);
    strict = object.value("strict", false);
    settings.all_overlaps = object.value("all_overlaps", false);
  }
  CheckReport report;
  Failure failure;
  // A null drawings pointer means no drawings are made. A grammar that check refuses answers 422.
  // Otherwise the answer is 200 with json_report's text, whatever the report holds.
  if (!scratch->check(grammar, settings, &report, nullptr, &failure))
    return grammar_refused(failure);
  return Reply{200, json_report(report, phrases, strict)};
}

// Gets the grammar's model through PlaygroundModels, which keeps recent ones, then answers as
// /understand does. Here "grammar" and "text" are both required, and "model" is refused as an
// unknown field.
Reply playground_understand_reply(PlaygroundModels *models, std::string_view body) {
  json object;
  std::string error;
  if (!read_object(body,
                   {{"grammar", Kind::kString, true},
                    {"text", Kind::kString, true},
                    {"nbest", Kind::kInteger, false},
                    {"context", Kind::kString, false}},
                   &object, &error))
    return error_reply(400, error);
  std::shared_ptr<const Understander> understander;
  Failure failure;
  if (!models->get(object["grammar"].get<std::string>(), &understander, &failure))
    return grammar_refused(failure);
  return understood(*understander, object);
}

Reply playground_check_reply(GrammarScratch *scratch, std::string_view body) {
  json object;
  std::string error;
  if (!read_object(body,
                   {{"grammar", Kind::kString, true},
                    {"drawings", Kind::kBool, false},
                    {"phrases", Kind::kBool, false}},
                   &object, &error))
    return error_reply(400, error);
  // "drawings" also decides whether check is handed a vector to draw into.
  const bool draw = object.value("drawings", false);
  const bool phrases = object.value("phrases", false);
  CheckReport report;
  std::vector<Drawing> drawings;
  Failure failure;
  // Playground checks always use default CheckSettings and a non-strict report; only /check takes
  // strict and all_overlaps.
  if (!scratch->check(object["grammar"].get<std::string>(), CheckSettings(), &report,
                      draw ? &drawings : nullptr, &failure))
    return grammar_refused(failure);
  // json_report gives serialized text, so it is parsed back here to add "drawings" as an array of
  // name and svg objects.
  json out = json::parse(json_report(report, phrases, false));
  if (draw) {
    out["drawings"] = json::array();
    for (const Drawing &drawing : drawings)
      out["drawings"].push_back({{"name", drawing.name}, {"svg", drawing.svg}});
  }
  return Reply{200, dumped(out)};
}

Reply playground_expect_reply(PlaygroundModels *models, std::string_view body) {
  json object;
  std::string error;
  if (!read_object(body,
                   {{"grammar", Kind::kString, true},
                    {"expectations", Kind::kString, true},
                    {"exact", Kind::kBool, false}},
                   &object, &error))
    return error_reply(400, error);
  std::shared_ptr<const Understander> understander;
  Failure failure;
  if (!models->get(object["grammar"].get<std::string>(), &understander, &failure))
    return grammar_refused(failure);
  const bool exact = object.value("exact", false);
  // Lines are numbered from 1, and blank and skipped lines are counted too, so the numbers match
  // the lines of the text that was sent.
  const std::string &text = object["expectations"].get_ref<const std::string &>();
  const std::string file = "expectations";
  long passed = 0;
  json failures = json::array();
  long number = 0;
  // Splits on '\n' by hand. A last line without a line end is still read, and a trailing '\n' adds
  // no empty line. For "a\nb\n", start goes 0, 2, 4, and the loop stops at size 4.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    // Dropping a trailing '\r' makes CRLF line ends read like LF ones.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    ++number;
    Expectation expectation;
    // A line for which parse_expectation returns false is skipped without a report but still
    // counted in the numbering.
    if (!parse_expectation(line, &expectation)) continue;
    std::string report;
    // An expectation that expectation_error faults is reported with that reason and never run
    // through the model.
    if (const char *why = expectation_error(expectation)) {
      report = expectation_line_error(file, number, expectation, why);
    } else {
      // Each utterance gets a fresh Understanding returned by value, unlike the thread-local one
      // in understood.
      const Understanding understanding = understander->understand_line(expectation.utterance);
      if (expectation_met(expectation.actions, understanding, exact)) {
        ++passed;
        continue;
      }
      report = expectation_failure(file, number, expectation, understanding);
    }
    failures.push_back({{"line", number}, {"report", report}});
  }
  // "failed" is the number of listed failures. Lines skipped by parse_expectation count as neither
  // passed nor failed.
  json out = {{"passed", passed}, {"failed", failures.size()}, {"failures", failures}};
  return Reply{200, dumped(out)};
}

}  // namespace slu::internal

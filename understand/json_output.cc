#include "json_output.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <utf8proc.h>

namespace slu::internal {

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// What a text needs to be a JSON string.
enum class TextForm {
  kVerbatim,  // valid UTF-8 with nothing to escape: its bytes between quotes
  kEscaped,   // valid UTF-8 with '"', '\\' or a control character of short escape
  kRepaired,  // bytes that are not UTF-8, or another control character
};

// The bytes that a JSON string holds as they are, in printable ASCII.
constexpr std::array<bool, 256> kVerbatimBytes = [] {
  std::array<bool, 256> verbatim{};
  for (int byte = 0x20; byte < 0x80; ++byte) verbatim[byte] = byte != '"' && byte != '\\';
  return verbatim;
}();

TextForm text_form(std::string_view text) {
  // Most texts are printable ASCII without '"' or '\\'.
  bool printable_ascii = true;
  for (const char c : text) printable_ascii &= kVerbatimBytes[static_cast<unsigned char>(c)];
  if (printable_ascii) return TextForm::kVerbatim;
  TextForm form = TextForm::kVerbatim;
  const auto *bytes = reinterpret_cast<const utf8proc_uint8_t *>(text.data());
  const auto size = static_cast<utf8proc_ssize_t>(text.size());
  for (utf8proc_ssize_t i = 0; i < size;) {
    const unsigned char byte = bytes[i];
    if (byte < 0x80) {
      if (byte == '"' || byte == '\\' || byte == '\b' || byte == '\f' || byte == '\n' ||
          byte == '\r' || byte == '\t') {
        form = TextForm::kEscaped;
      } else if (byte < 0x20) {
        return TextForm::kRepaired;
      }
      ++i;
      continue;
    }
    utf8proc_int32_t code_point;
    const utf8proc_ssize_t length = utf8proc_iterate(bytes + i, size - i, &code_point);
    if (length < 0) return TextForm::kRepaired;
    i += length;
  }
  return form;
}

// One line of JSON: RapidJSON's writer on a buffer of the thread's own,
// kept from line to line.
class LineWriter {
 public:
  // The writer of this thread, ready for a new line.
  static LineWriter &start() {
    thread_local LineWriter self;
    self.buffer_.Clear();
    self.writer_.Reset(self.buffer_);
    return self;
  }

  // Appends the line written, and its newline, to *out.
  void finish(std::string *out) const {
    out->append(buffer_.GetString(), buffer_.GetSize());
    *out += '\n';
  }

  Writer &writer() { return writer_; }

  // Writes text as a JSON string (a value, or a key). The writer puts the
  // separator before it; text with nothing to escape is then copied into
  // the buffer at once (the writer escapes byte by byte), text to escape
  // goes through the writer, and text that is not UTF-8 through
  // nlohmann-json's dump, which writes each longest part of a sequence that
  // could have been valid as U+FFFD and other control characters as \u00XX.
  void string(std::string_view text) {
    switch (text_form(text)) {
      case TextForm::kVerbatim:
        verbatim(text);
        return;
      case TextForm::kEscaped:
        writer_.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
        return;
      case TextForm::kRepaired: {
        const std::string repaired = nlohmann::json(std::string(text)).dump(
            -1, ' ', false, nlohmann::json::error_handler_t::replace);
        writer_.RawValue(repaired.data(), repaired.size(), rapidjson::kStringType);
        return;
      }
    }
  }

  // A key or a value of the program's own (printable ASCII, nothing to
  // escape).
  void name(std::string_view text) { verbatim(text); }

  void words(const std::vector<std::string> &words) {
    writer_.StartArray();
    for (const std::string &word : words) string(word);
    writer_.EndArray();
  }

  // The key and the number, unless the number is -1 (none).
  void number_if_any(std::string_view key, int value) {
    if (value < 0) return;
    name(key);
    writer_.Int(value);
  }

 private:
  void verbatim(std::string_view text) {
    writer_.RawValue("", 0, rapidjson::kStringType);  // the separator
    char *out = buffer_.Push(text.size() + 2);
    out[0] = '"';
    std::copy(text.begin(), text.end(), out + 1);
    out[text.size() + 1] = '"';
  }

  LineWriter() = default;

  rapidjson::StringBuffer buffer_;
  Writer writer_{buffer_};
};

std::string_view kind_name(ActionKind kind) {
  switch (kind) {
    case ActionKind::kSectionStart: return "section_start";
    case ActionKind::kSectionEnd: return "section_end";
    case ActionKind::kSequence: return "sequence";
    case ActionKind::kKeyword: return "keyword";
    case ActionKind::kEndOfSequence: return "end_of_sequence";
    case ActionKind::kEndOfSection: return "end_of_section";
    case ActionKind::kClose: return "close";
    case ActionKind::kUnknown: break;
  }
  return "unknown";
}

bool has_content(ActionKind kind) {
  return kind == ActionKind::kKeyword || kind == ActionKind::kSectionStart ||
         kind == ActionKind::kSectionEnd;
}

void write_slot(LineWriter &json, const Slot &slot) {
  Writer &writer = json.writer();
  writer.StartObject();
  json.name("name");
  json.string(slot.name);
  json.name("value");
  if (!slot.is_number) {
    json.string(slot.value);
  } else if (slot.number) {
    writer.Int64(*slot.number);
  } else {
    writer.Null();
  }
  json.name("words");
  json.words(slot.words);
  writer.EndObject();
}

void write_action(LineWriter &json, const Action &action) {
  Writer &writer = json.writer();
  writer.StartObject();
  json.name("action");
  json.string(action.text);
  json.name("words");
  json.words(action.words);
  json.name("code");
  writer.Int(action.code);
  json.name("kind");
  json.name(kind_name(action.kind));
  json.number_if_any("section", action.section);
  json.number_if_any("sequence", action.sequence);
  json.number_if_any("keyword", action.keyword);
  json.name("name");
  json.string(action.name);
  if (has_content(action.kind)) {
    json.name("content");
    json.string(action.content);
  }
  if (!action.slots.empty()) {
    json.name("slots");
    writer.StartArray();
    for (const Slot &slot : action.slots) write_slot(json, slot);
    writer.EndArray();
  }
  writer.EndObject();
}

}  // namespace

namespace {

// "analyses":[...] and what says how the search ended, of one
// understanding.
void write_understanding(LineWriter &json, const Understanding &understanding) {
  Writer &writer = json.writer();
  json.name("analyses");
  writer.StartArray();
  for (const Analysis &analysis : understanding.analyses) {
    writer.StartObject();
    json.name("cost");
    writer.Double(analysis.cost);
    json.name("actions");
    writer.StartArray();
    for (const Action &action : analysis.actions) write_action(json, action);
    writer.EndArray();
    writer.EndObject();
  }
  writer.EndArray();
  if (understanding.budget_reached) {
    json.name("budget_reached");
    writer.Bool(true);
    json.name("asked");
    writer.Int(understanding.asked);
  }
  if (!understanding.error.empty()) {
    json.name("error");
    json.string(understanding.error);
  }
}

}  // namespace

void append_json_line(long number, std::string_view text, const Understanding &understanding,
                      std::string *out) {
  LineWriter &json = LineWriter::start();
  Writer &writer = json.writer();
  writer.StartObject();
  json.name("line");
  writer.Int64(number);
  json.name("text");
  json.string(text);
  write_understanding(json, understanding);
  writer.EndObject();
  json.finish(out);
}

void append_nbest_json_line(const std::vector<std::pair<std::string, std::string>> &leading,
                            const NbestUnderstanding &nbest, std::string *out) {
  LineWriter &json = LineWriter::start();
  Writer &writer = json.writer();
  writer.StartObject();
  for (const auto &[key, value] : leading) {
    json.name(key);
    writer.RawValue(value.data(), value.size(), rapidjson::kObjectType);
  }
  const UnderstoodHypothesis *chosen =
      nbest.chosen < 0 ? nullptr : &nbest.hypotheses[static_cast<std::size_t>(nbest.chosen)];
  json.name("text");
  json.string(chosen ? std::string_view(chosen->text) : std::string_view());
  json.name("chosen");
  if (chosen) {
    writer.Int(nbest.chosen);
  } else {
    writer.Null();
  }
  json.name("hypotheses");
  writer.StartArray();
  for (const UnderstoodHypothesis &h : nbest.hypotheses) {
    writer.StartObject();
    json.name("text");
    json.string(h.text);
    json.name("score");
    writer.Double(h.score);
    json.name("posterior");
    writer.Double(h.posterior);
    json.name("complete");
    writer.Bool(h.complete);
    json.name("total");
    writer.Double(h.total);
    writer.EndObject();
  }
  writer.EndArray();
  static const Understanding kNothing;
  write_understanding(json, chosen ? chosen->understanding : kNothing);
  writer.EndObject();
  json.finish(out);
}

void append_json_error(long number, const std::string &error, std::string *out) {
  LineWriter &json = LineWriter::start();
  Writer &writer = json.writer();
  writer.StartObject();
  json.name("line");
  writer.Int64(number);
  json.name("analyses");
  writer.StartArray();
  writer.EndArray();
  json.name("error");
  json.string(error);
  writer.EndObject();
  json.finish(out);
}

}  // namespace slu::internal

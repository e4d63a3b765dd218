/*
 * Parses an action's text from the table into an ActionRecord. It tries, in turn, the action(...)
 * form, the change_section(...) form and the slot(...) or end_slot(...) form, each read with a
 * chained Cursor that stays failed after its first mismatch; a text that matches none becomes a
 * record that holds only its name. action_records parses a whole table and fills in the numbers
 * that a line's text lacks. Section ends take the section of the last section start above them,
 * and sequence records take their section and sequence from the next action( line below them.
 */
#include "action_text.h"

#include <algorithm>
#include <optional>

#include "slu_constants.h"
#include "text_scan.h"

namespace slu::internal {

namespace {

// Reads the fixed parts and fields of one text from left to right; any
// mismatch leaves it failed.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : rest_(text) {}

  bool ok() const { return ok_; }
  bool at_end() const { return ok_ && rest_.empty(); }

  Cursor &literal(std::string_view expected) {
    if (ok_ && rest_.substr(0, expected.size()) == expected) {
      rest_.remove_prefix(expected.size());
    } else {
      ok_ = false;
    }
    return *this;
  }

  Cursor &number(int *value) {
    // Takes the longest run of sign and digit characters, so "12,3" reads 12 and leaves ",3". A
    // run that parse_int refuses fails the cursor.
    const std::size_t end = rest_.find_first_not_of("-+0123456789");
    const std::optional<int> read =
        ok_ ? parse_int(rest_.substr(0, end), IntFormat{false, true, false}) : std::nullopt;
    if (read) {
      *value = *read;
      // npos means the number ran to the end of the text.
      rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end);
    } else {
      ok_ = false;
    }
    return *this;
  }

  // A value up to the next double quote (an attribute value holds none).
  Cursor &value(std::string *out) {
    const std::size_t quote = ok_ ? rest_.find('"') : std::string_view::npos;
    if (quote == std::string_view::npos) {
      ok_ = false;
    } else {
      out->assign(rest_.substr(0, quote));
      // The closing quote stays in rest_, for the next literal to match.
      rest_.remove_prefix(quote);
    }
    return *this;
  }

  // The last value: all up to the closing "\")" at the very end (a
  // keyword's content may hold double quotes).
  Cursor &last_value(std::string *out) {
    constexpr std::string_view kClosing = "\")";
    // Leaves rest_ as exactly the closing text, so that the next literal("\")") consumes it and
    // at_end() holds. For example, rest a"b") gives the value a"b.
    if (ok_ && rest_.size() >= kClosing.size() &&
        rest_.substr(rest_.size() - kClosing.size()) == kClosing) {
      out->assign(rest_.substr(0, rest_.size() - kClosing.size()));
      rest_ = kClosing;
    } else {
      ok_ = false;
    }
    return *this;
  }

 private:
  std::string_view rest_;
  bool ok_ = true;
};

std::string with_spaces(std::string text) {
  std::replace(text.begin(), text.end(), '_', ' ');
  return text;
}

bool read_action_form(std::string_view text, ActionRecord *record) {
  ActionRecord::Kind kind = ActionRecord::Kind::kKeyword;
  std::string name, content;
  Cursor c(text);
  // The fields come in this order: section, sequence, keyword, name, content.
  c.literal("action(").number(&record->section).literal(",").number(&record->sequence)
      .literal(",").number(&record->keyword).literal(",\"").value(&name).literal("\",\"")
      .last_value(&content).literal("\")");
  if (!c.at_end()) return false;
  // The end marker must carry the record's own number: action(2,5,0,"#ENDSEQUENCE(5)","") is an
  // end of sequence, but with "#ENDSEQUENCE(4)" it stays a keyword.
  if (content.empty() && name == "#ENDSEQUENCE(" + std::to_string(record->sequence) + ")") {
    kind = ActionRecord::Kind::kEndOfSequence;
  } else if (content.empty() && name == "#ENDSECTION(" + std::to_string(record->section) + ")") {
    kind = ActionRecord::Kind::kEndOfSection;
  }
  record->kind = kind;
  record->name = std::move(name);
  // Underscores in the content become spaces; the name is kept as it is.
  record->content = with_spaces(std::move(content));
  return true;
}

bool read_section_form(std::string_view text, ActionRecord *record) {
  std::string name, words;
  Cursor c(text);
  c.literal("change_section(").number(&record->section).literal(",\"").value(&name)
      .literal("\",\"").value(&words).literal("\")");
  if (!c.at_end()) return false;
  // Only section 0 with the name "close" and empty words is a close. Any other section 0 is a
  // section end, and a nonzero section is a section start.
  if (record->section == 0 && name == "close" && words.empty()) {
    record->kind = ActionRecord::Kind::kClose;
  } else {
    record->kind = record->section == 0 ? ActionRecord::Kind::kSectionEnd
                                        : ActionRecord::Kind::kSectionStart;
  }
  record->name = std::move(name);
  record->content = with_spaces(std::move(words));
  return true;
}

bool read_slot_form(std::string_view text, ActionRecord *record) {
  std::string name, value;
  Cursor c(text);
  c.literal("slot(").number(&record->keyword).literal(",\"").value(&name).literal("\",\"")
      .value(&value).literal("\")");
  if (c.at_end()) {
    record->kind = ActionRecord::Kind::kSlot;
  } else {
    Cursor end(text);
    end.literal("end_slot(").number(&record->keyword).literal(",\"").value(&name).literal("\")");
    if (!end.at_end()) return false;
    record->kind = ActionRecord::Kind::kEndSlot;
  }
  record->name = std::move(name);
  // Unlike the other forms, the slot's value keeps its underscores.
  record->content = std::move(value);
  return true;
}

}  // namespace

ActionRecord parse_action_text(std::string_view text) {
  ActionRecord record;
  if (read_action_form(text, &record)) return record;
  // The record is reset before each try, because a failed form may already have written numbers
  // into it.
  record = ActionRecord();
  if (read_section_form(text, &record)) return record;
  record = ActionRecord();
  if (read_slot_form(text, &record)) return record;
  record = ActionRecord();
  record.name = std::string(text);
  return record;
}

std::vector<ActionRecord> action_records(const std::vector<ActionEntry> &entries) {
  using Kind = ActionRecord::Kind;
  std::vector<ActionRecord> records;
  records.reserve(entries.size());
  // Section ends before any section start keep section -1.
  int last_start = -1;  // the section of the last section start line
  for (const ActionEntry &entry : entries) {
    ActionRecord &record = records.emplace_back(parse_action_text(entry.text));
    if (record.kind == Kind::kSectionStart) last_start = record.section;
    if (record.kind == Kind::kSectionEnd) record.section = last_start;
  }
  // Each sequence action takes the numbers of the next action( line.
  int section = -1, sequence = -1;
  // Walks backward, so that the next action( line is already seen when a sequence record is
  // reached. Sequence records below the last such line get -1 for both numbers.
  for (std::size_t i = records.size(); i-- > 0;) {
    ActionRecord *record = &records[i];
    // Entries with codes below kFirstGrammarLabel neither give their numbers nor take any.
    if (entries[i].code < kFirstGrammarLabel) continue;  // the reserved symbols
    if (record->kind == Kind::kKeyword || record->kind == Kind::kEndOfSequence ||
        record->kind == Kind::kEndOfSection) {
      section = record->section;
      sequence = record->sequence;
    } else if (record->kind == Kind::kSequence) {
      record->section = section;
      record->sequence = sequence;
    }
  }
  return records;
}

}  // namespace slu::internal

// What the action texts of the compiler's action table say: the kind of
// each action, its section, sequence and keyword numbers, its name and its
// content. The forms, as the compiler writes them (spaces of the values
// written as "_" where marked):
//
//   change_section(<id>,"<action_start>","<start words_>")  section start
//   change_section(0,"<action_end>","<end words_>")         section end
//   change_section(0,"close","")                           close
//   action(<s>,<q>,<k>,"<name_>","<content_>")             keyword
//   action(<s>,<q>,<k>,"#ENDSEQUENCE(<q>)","")             end of sequence
//   action(<s>,<q>,<k>,"#ENDSECTION(<s>)","")              end of section
//   slot(<k>,"<slot name>","<value>")                      first word of a slot
//   end_slot(<k>,"<slot name>")                            first word after it
//   <anything else>                                        a sequence action
//
// One parser for every program that reads actions by their meaning.
#ifndef COMMON_ACTION_TEXT_H
#define COMMON_ACTION_TEXT_H

#include <string>
#include <string_view>
#include <vector>

#include "action_table.h"

namespace slu::internal {

struct ActionRecord {
  enum class Kind {
    kSectionStart,
    kSectionEnd,
    kSequence,
    kKeyword,
    kEndOfSequence,
    kEndOfSection,
    kClose,
    kSlot,
    kEndSlot,
  };
  Kind kind = Kind::kSequence;
  // -1 where the action has none. A section end and the close have section
  // 0 in their text; action_records() gives a section end its section.
  int section = -1;
  int sequence = -1;
  int keyword = -1;
  // Keyword: its action attribute; section start and end: action_start and
  // action_end; end of sequence or section: "#ENDSEQUENCE(<q>)" or
  // "#ENDSECTION(<s>)"; close: "close"; sequence action: its whole text;
  // slot and end of slot: the slot's name.
  std::string name;
  // Keyword: its content; section start and end: the start and end words;
  // slot: the value (empty: the slot is a number, read from its words);
  // empty otherwise. The "_" of the text are read back as spaces (those of
  // the words; names and a slot's value are as the text has them).
  std::string content;
};

// The meaning of one action text; a text of none of the forms above is a
// sequence action (numbers -1), named by the whole text.
ActionRecord parse_action_text(std::string_view text);

// The records of a whole table, one per entry in the same order. Beside
// what parse_action_text() reads, a sequence action gets the section and
// sequence of the next keyword, end of sequence or end of section line of
// the table (the compiler enters a sequence's action just before its first
// keyword or its end), and a section end the section of the section start
// line before it (the compiler enters both at the section's line; an end
// that several sections share belongs to the first).
std::vector<ActionRecord> action_records(const std::vector<ActionEntry> &entries);

}  // namespace slu::internal

#endif  // COMMON_ACTION_TEXT_H

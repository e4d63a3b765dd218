// Command line and action table of the action string producer.
#include <algorithm>
#include <optional>
#include <string_view>

#include "action_table.h"
#include "command_line.h"
#include "slu_action_strings.h"
#include "text_scan.h"

namespace slu::internal::action_strings {

namespace {

// A number read the way a "%d" conversion reads it: leading white space, an
// optional sign, at least one digit, the rest ignored. Values beyond the
// 32-bit range are clamped instead of being left undefined.
constexpr IntFormat kScanfInt{/*skip_leading_space=*/true, /*whole_text=*/false,
                              /*clamp=*/true};

// Adds the action of one line of the table (as read_table_lines cuts it) to
// *actions; a line without "action(" adds nothing. The line ends at its
// first NUL byte. Its first token is the action text and its second the
// code, further tokens are ignored; the line up to the end of its first
// token (leading spaces included) must begin with "action(" and a number.
bool add_action_line(std::string_view part, ActionList *actions, Failure *failure) {
  static constexpr std::string_view kPrefix = "action(";
  // Tokens are runs of characters other than space and newline: a tab or a
  // carriage return belongs to its token.
  static constexpr std::string_view kSeparators = " \n";
  constexpr std::size_t kNone = std::string_view::npos;
  const std::string_view line = part.substr(0, part.find('\0'));
  if (line.find(kPrefix) == kNone) return true;
  if (actions->size() == static_cast<std::size_t>(MAX_ACTION))
    return failed(failure, "cste MAX_ACTION too small", "");

  const std::size_t text_begin = line.find_first_not_of(kSeparators);
  const std::size_t text_end = std::min(line.find_first_of(kSeparators, text_begin), line.size());
  const std::string_view head = line.substr(0, text_end);
  const std::size_t code_begin = line.find_first_not_of(kSeparators, text_end);
  if (code_begin == kNone) return failed(failure, "bad format:", std::string(head));
  const std::string_view code_token =
      line.substr(code_begin, line.find_first_of(kSeparators, code_begin) - code_begin);

  std::optional<int> section;
  if (head.substr(0, kPrefix.size()) == kPrefix)
    section = parse_int(head.substr(kPrefix.size()), kScanfInt);
  if (!section) return failed(failure, "bad format:", std::string(head));
  const std::optional<int> code = parse_int(code_token, kScanfInt);
  if (!code) return failed(failure, "bad format:", std::string(code_token));
  actions->push_back(
      {std::string(line.substr(text_begin, text_end - text_begin)), *section, *code});
  return true;
}

}  // namespace

void print_usage(std::FILE *out, const char *program) {
  std::fprintf(out,
               "Syntax: %s [options] \n-action <caction>\n-fst <fst>\n"
               "-dico <dico>\n-section <section>\n",
               program);
}

bool read_command_line(int argc, char **argv, CommandLine *settings, Failure *failure) {
  *settings = CommandLine{};
  // Options and values go in pairs: a value is never looked at as an
  // option, so it may begin with '-', and "-h" as a value is a value.
  const CommandOption options[] = {
      {"-action", OptionValue::kText, &settings->action, /*required=*/true},
      {"-fst", OptionValue::kText, &settings->fst, /*required=*/true},
      {"-dico", OptionValue::kText, &settings->dico, /*required=*/true},
      {"-section", OptionValue::kAtoi, &settings->section, /*required=*/true, /*absent=*/-1},
      {"-h", OptionValue::kFlag, &settings->help},
  };
  return slu::internal::read_command_line(argc, argv, options, failure);
}

bool load_action(const char *path, ActionList *actions, Failure *failure) {
  actions->clear();
  if (!read_table_lines(
          path, kLineBuffer - 1,
          [&](std::string_view line) { return add_action_line(line, actions, failure); },
          failure))
    return false;
  // The table holds at most MAX_ACTION - 1 actions: a full one fails at the
  // end of the file too.
  if (actions->size() == static_cast<std::size_t>(MAX_ACTION))
    return failed(failure, "cste MAX_ACTION too small", "");
  return true;
}

}  // namespace slu::internal::action_strings

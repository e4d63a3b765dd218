// Command line and action table of the action string producer.
#include <cstdlib>
#include <cstring>
#include <optional>

#include "command_line.h"
#include "slu_action_strings.h"
#include "text_scan.h"
#include "unique_file.h"

namespace slu::action_strings {

type_action T_action[MAX_ACTION];

namespace {

// A number read the way a "%d" conversion reads it: leading white space, an
// optional sign, at least one digit, the rest ignored. Values beyond the
// 32-bit range are clamped instead of being left undefined.
constexpr slu::IntFormat kScanfInt{/*skip_leading_space=*/true, /*whole_text=*/false,
                                   /*clamp=*/true};

// Releases what an earlier load left in the table.
void clear_table() {
  for (type_action &entry : T_action) {
    std::free(entry.ch_action);
    entry = type_action{nullptr, 0, 0};
  }
}

}  // namespace

void print_usage(std::FILE *out, const char *program) {
  std::fprintf(out,
               "Syntax: %s [options] \n-action <caction>\n-fst <fst>\n"
               "-dico <dico>\n-section <section>\n",
               program);
}

bool read_command_line(int argc, char **argv, CommandLine *settings,
                       slu::Failure *failure) {
  *settings = CommandLine{};
  using slu::OptionValue;
  // Options and values go in pairs: a value is never looked at as an
  // option, so it may begin with '-', and "-h" as a value is a value.
  const slu::CommandOption options[] = {
      {"-action", OptionValue::kText, &settings->action, /*required=*/true},
      {"-fst", OptionValue::kText, &settings->fst, /*required=*/true},
      {"-dico", OptionValue::kText, &settings->dico, /*required=*/true},
      {"-section", OptionValue::kAtoi, &settings->section, /*required=*/true, /*absent=*/-1},
      {"-h", OptionValue::kFlag, &settings->help},
  };
  return slu::read_command_line(argc, argv, options, failure);
}

bool load_action(const char *path, slu::Failure *failure) {
  clear_table();
  slu::UniqueFile file = slu::open_file(path, "r");
  if (!file) return slu::failed(failure, "can't open:", path);

  static const char kPrefix[] = "action(";
  constexpr size_t kPrefixLength = sizeof kPrefix - 1;
  static char line[kLineBuffer];
  int count = 0;
  while (std::fgets(line, sizeof line, file.get())) {
    if (!std::strstr(line, kPrefix)) continue;
    if (count == MAX_ACTION)
      return slu::failed(failure, "cste MAX_ACTION too small", "");

    // Tokens are runs of characters other than space and newline: a tab or
    // a carriage return belongs to its token. strtok ends the line at the
    // end of its first token, so from here on `line` is the line's start up
    // to that point (leading spaces included).
    char *text = std::strtok(line, " \n");
    char *code_token = std::strtok(nullptr, " \n");
    if (!code_token) return slu::failed(failure, "bad format:", line);

    std::optional<int> section;
    if (std::strncmp(line, kPrefix, kPrefixLength) == 0)
      section = slu::parse_int(line + kPrefixLength, kScanfInt);
    if (!section) return slu::failed(failure, "bad format:", line);
    const std::optional<int> code = slu::parse_int(code_token, kScanfInt);
    if (!code) return slu::failed(failure, "bad format:", code_token);

    char *copy = strdup(text);
    if (!copy) return slu::failed(failure, "out of memory", "");
    T_action[count++] = type_action{copy, *section, *code};
  }
  // A file that opens but can't be read (a directory) is not an empty table.
  if (std::ferror(file.get())) return slu::failed(failure, "can't open:", path);
  // The entry after the last action must stay free for the end mark.
  if (count == MAX_ACTION)
    return slu::failed(failure, "cste MAX_ACTION too small", "");
  T_action[count].ch_action = nullptr;
  return true;
}

}  // namespace slu::action_strings

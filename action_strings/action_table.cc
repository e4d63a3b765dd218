// Command line and action table of the action string producer.
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "erreur.h"
#include "slu_action_strings.h"

type_action T_action[MAX_ACTION];

namespace {

// Reads a decimal integer at the start of `text` the way a "%d" conversion
// does: leading white space, an optional sign, at least one digit; whatever
// follows is ignored. Values beyond the 32-bit range are clamped instead of
// being left undefined. Returns false when no digit stands there.
bool read_int(const char *text, int32_t *value) {
  const char *p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p == '+' || *p == '-') ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  long long v = std::strtoll(text, nullptr, 10);
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  *value = static_cast<int32_t>(v);
  return true;
}

// The value of "-section", read as atoi does: no leading digits gives 0.
int32_t section_value(const char *text) {
  int32_t value = 0;
  return read_int(text, &value) ? value : 0;
}

// Releases what an earlier load left in the table.
void clear_table() {
  for (type_action &entry : T_action) {
    std::free(entry.ch_action);
    entry = type_action{nullptr, 0, 0};
  }
}

struct file_closer {
  void operator()(std::FILE *file) const { std::fclose(file); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

}  // namespace

void print_usage(std::FILE *out, const char *program) {
  std::fprintf(out,
               "Syntax: %s [options] \n-action <caction>\n-fst <fst>\n"
               "-dico <dico>\n-section <section>\n",
               program);
}

command_line_result read_command_line(int argc, char **argv,
                                      command_line *settings) {
  *settings = command_line{};
  // Options and values go in pairs: the walk never looks at a value as an
  // option, so a value may begin with '-' and "-h" as a value is a value.
  for (int i = 1; i < argc; i += 2) {
    const char *option = argv[i];
    const char **path = nullptr;
    bool is_section = false;
    if (std::strcmp(option, "-action") == 0) {
      path = &settings->action;
    } else if (std::strcmp(option, "-fst") == 0) {
      path = &settings->fst;
    } else if (std::strcmp(option, "-dico") == 0) {
      path = &settings->dico;
    } else if (std::strcmp(option, "-section") == 0) {
      is_section = true;
    } else if (std::strcmp(option, "-h") == 0) {
      return command_line_result::help;
    } else {
      ERREUR("unknown option:", option);
    }
    if (i + 1 >= argc) ERREUR("must have a value after argument;", option);
    if (is_section) {
      settings->section = section_value(argv[i + 1]);
    } else {
      *path = argv[i + 1];
    }
  }
  if (!settings->action || !settings->fst || !settings->dico ||
      settings->section == -1) {
    ERREUR("bad syntax, check '-h'", "");
  }
  return command_line_result::run;
}

void load_action(const char *path) {
  clear_table();
  file_ptr file(std::fopen(path, "r"));
  if (!file) ERREUR("can't open:", path);

  static const char kPrefix[] = "action(";
  constexpr size_t kPrefixLength = sizeof kPrefix - 1;
  static char line[LINE_SIZE];
  int count = 0;
  while (std::fgets(line, sizeof line, file.get())) {
    if (!std::strstr(line, kPrefix)) continue;
    if (count == MAX_ACTION) ERREUR("cste MAX_ACTION too small", "");

    // Tokens are runs of characters other than space and newline: a tab or
    // a carriage return belongs to its token. strtok ends the line at the
    // end of its first token, so from here on `line` is the line's start up
    // to that point (leading spaces included).
    char *text = std::strtok(line, " \n");
    char *code_token = std::strtok(nullptr, " \n");
    if (!code_token) ERREUR("bad format:", line);

    int32_t section = 0;
    if (std::strncmp(line, kPrefix, kPrefixLength) != 0 ||
        !read_int(line + kPrefixLength, &section)) {
      ERREUR("bad format:", line);
    }
    int32_t code = 0;
    if (!read_int(code_token, &code)) ERREUR("bad format:", code_token);

    char *copy = strdup(text);
    if (!copy) ERREUR("out of memory", "");
    T_action[count++] = type_action{copy, section, code};
  }
  // A file that opens but can't be read (a directory) is not an empty table.
  if (std::ferror(file.get())) ERREUR("can't open:", path);
  // The entry after the last action must stay free for the end mark.
  if (count == MAX_ACTION) ERREUR("cste MAX_ACTION too small", "");
  T_action[count].ch_action = nullptr;
}

// Scanners of one markup line. Every element stands on one line; these plain
// byte scanners take its attributes and content out of it.
#include <cstring>

#include "erreur.h"
#include "slu_compile.h"

bool read_line(std::FILE *in, char *buffer) {
  return std::fgets(buffer, MAX_LINE, in) != nullptr;
}

std::string get_field(const char *line, const char *name) {
  const std::size_t name_length = std::strlen(name);
  for (const char *p = line; *p != '\0'; ++p) {
    if (*p != ' ' || std::strncmp(p + 1, name, name_length) != 0 ||
        p[1 + name_length] != '=')
      continue;
    // The byte after "=" stands for the opening quote and is not examined.
    const char *equal = p + 1 + name_length;
    if (equal[1] == '\0') ERREUR("bad format1:", line);
    const char *value = equal + 2;
    const char *closing_quote = std::strchr(value, '"');
    if (closing_quote == nullptr) ERREUR("bad format1:", line);
    return std::string(value, closing_quote);
  }
  return std::string();
}

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string get_content(const char *line) {
  const char *open_end = std::strchr(line, '>');
  if (open_end == nullptr) ERREUR("bad format2:", line);
  const char *begin = open_end + 1;
  while (is_blank(*begin)) ++begin;
  const char *end = std::strchr(begin, '<');
  if (end == nullptr) ERREUR("bad format3:", line);
  while (end > begin && is_blank(end[-1])) --end;
  return std::string(begin, end);
}

void remove_space(std::string &text) {
  for (char &c : text)
    if (c == ' ') c = '_';
}

// The attribute scanner: every element stands on one line, and these plain
// byte scanners take its attributes and content out of it.
#include <cstring>

#include "slu_compile.h"

namespace slu::internal::compiler {

bool get_field(const char *line, const char *name, std::string *value, Failure *failure) {
  value->clear();
  const std::size_t name_length = std::strlen(name);
  for (const char *p = line; *p != '\0'; ++p) {
    if (*p != ' ' || std::strncmp(p + 1, name, name_length) != 0 ||
        p[1 + name_length] != '=')
      continue;
    // The byte after "=" stands for the opening quote and is not examined.
    const char *equal = p + 1 + name_length;
    if (equal[1] == '\0') return failed(failure, "bad format1:", line);
    const char *begin = equal + 2;
    const char *closing_quote = std::strchr(begin, '"');
    if (closing_quote == nullptr) return failed(failure, "bad format1:", line);
    value->assign(begin, closing_quote);
    return true;
  }
  return true;
}

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool get_content(const char *line, std::string *content, Failure *failure) {
  content->clear();
  const char *open_end = std::strchr(line, '>');
  if (open_end == nullptr) return failed(failure, "bad format2:", line);
  const char *begin = open_end + 1;
  while (is_blank(*begin)) ++begin;
  const char *end = std::strchr(begin, '<');
  if (end == nullptr) return failed(failure, "bad format3:", line);
  while (end > begin && is_blank(end[-1])) --end;
  content->assign(begin, end);
  return true;
}

void remove_space(std::string &text) {
  for (char &c : text)
    if (c == ' ') c = '_';
}

}  // namespace slu::internal::compiler

/*
 * Forward lexicon lines parsed in place: the separator scans split a line into fields, read_code
 * turns a code field into an int, and parse_forward_line cuts the key and picks its code.
 */
#include "forward_format.h"

#include <climits>
#include <cstring>
#include <optional>
#include <string_view>

#include "text_scan.h"

namespace slu::internal::lexicon {

namespace {

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

char *skip_separators(char *p, char *end) {
  while (p < end && is_separator(*p)) ++p;
  return p;
}

char *field_end(char *p, char *end) {
  while (p < end && !is_separator(*p)) ++p;
  return p;
}

bool read_code(const char *field, const char *end, int *code) {
  const std::optional<int> value =
      parse_int(std::string_view(field, static_cast<std::size_t>(end - field)));
  if (value) *code = *value;
  return value.has_value();
}

bool parse_forward_line(char *line, int *previous_code, int *code) {
  char *end = line + std::strlen(line);
  char *first = skip_separators(line, end);
  char *key_end = end;  // a line without any field is a key as a whole
  char *second = end;
  if (first < end) {
    key_end = field_end(first, end);
    second = skip_separators(key_end, end);
  }
  // Leading separators stay in the key, which starts at line itself: "  cat\t5\n" gives key "
  // cat" and code 5.
  if (second < end) {
    if (!read_code(second, end, code)) return false;
  } else {
    // A line without a code follows the previous one: after code 7 it gets 8. INT_MAX is refused
    // because adding one would overflow.
    if (*previous_code == INT_MAX) return false;
    *code = *previous_code + 1;
  }
  *key_end = '\0';
  *previous_code = *code;
  return true;
}

}  // namespace slu::internal::lexicon

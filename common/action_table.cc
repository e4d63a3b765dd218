/*
 * Reads the compiler's action table byte by byte, handing its lines to a callback, and turns each
 * line into a text and a code. read_action_table drives read_table_lines with no length limit and
 * a lambda that trims the line ending, splits off the code after the last blank, and numbers lines
 * without a code.
 */
#include "action_table.h"

#include <cstdio>
#include <optional>

#include "text_scan.h"
#include "unique_file.h"

namespace slu::internal {

bool read_table_lines(const char *path, std::size_t max_length,
                      const std::function<bool(std::string_view line)> &on_line,
                      Failure *failure) {
  const UniqueFile file = open_file(path, "r");
  if (!file) return failed(failure, "can't open:", path);
  std::string line;
  int c;
  // Reading byte by byte keeps NUL bytes in the line. With max_length 0 the size test never
  // matches, since the line holds at least one byte after the append.
  while ((c = getc_unlocked(file.get())) != EOF) {
    line += static_cast<char>(c);
    if (c == '\n' || line.size() == max_length) {
      if (!on_line(line)) return false;
      line.clear();
    }
  }
  // A file that opens but can't be read (a folder) is not an empty table.
  if (std::ferror(file.get())) return failed(failure, "can't open:", path);
  // A last line without a newline is still handed over; an empty remainder is not.
  return line.empty() || on_line(line);
}

bool read_action_table(const char *path, std::vector<ActionEntry> *entries, Failure *failure) {
  entries->clear();
  // The code carries across lines: a line without one gets the previous code plus one, so a first
  // such line gets 1.
  int code = 0;
  return read_table_lines(
      path, 0,
      [&](std::string_view line) {
        if (line.back() == '\n') line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) return true;
        const std::size_t blank = line.find_last_of(" \t");
        const std::optional<int> value =
            blank == std::string_view::npos
                ? std::nullopt
                : parse_int(line.substr(blank + 1), IntFormat{false, true, false});
        if (value) {
          code = *value;
          // Drops every blank before the number, so "go \t 9" gives text "go" and code 9.
          line = line.substr(0, line.find_last_not_of(" \t", blank) + 1);
        } else {
          ++code;
        }
        entries->push_back({std::string(line), code});
        return true;
      },
      failure);
}

}  // namespace slu::internal

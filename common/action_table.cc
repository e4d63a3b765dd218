#include "action_table.h"

#include <fstream>
#include <optional>

#include "text_scan.h"

namespace slu {

bool read_action_table(const char *path, std::vector<ActionEntry> *entries, Failure *failure) {
  entries->clear();
  std::ifstream in(path);
  std::string line;
  int code = 0;
  while (in && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::size_t blank = line.find_last_of(" \t");
    const std::optional<int> value =
        blank == std::string::npos
            ? std::nullopt
            : parse_int(std::string_view(line).substr(blank + 1), IntFormat{false, true, false});
    if (value) {
      code = *value;
      line.resize(line.find_last_not_of(" \t", blank) + 1);
    } else {
      ++code;
    }
    entries->push_back({line, code});
  }
  // A file that opens but can't be read (a folder) is not an empty table.
  if (!in.is_open() || in.bad()) {
    *failure = {"can't open:", path};
    return false;
  }
  return true;
}

}  // namespace slu

#include "compiler_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <system_error>

#include <fst/script/compile-impl.h>

#include "fst_errors.h"
#include "text_scan.h"
#include "unique_file.h"

namespace slu::internal {

namespace {

constexpr std::string_view kChangeSection = "change_section(";
constexpr std::string_view kAction = "action(";

// The number that follows head at the start of text and is itself followed
// by a comma: "change_section(3," gives 3.
std::optional<int> number_after(std::string_view text, std::string_view head) {
  if (text.substr(0, head.size()) != head) return std::nullopt;
  text.remove_prefix(head.size());
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  return parse_int(text.substr(0, comma), IntFormat{false, true, false});
}

}  // namespace

SectionActions section_actions(const std::vector<ActionEntry> &table) {
  SectionActions result;
  std::set<int> seen;
  for (const ActionEntry &entry : table) {
    const std::optional<int> number = number_after(entry.text, kChangeSection);
    if (!number || *number == 0) continue;
    result.section_of_code[entry.code] = *number;
    if (seen.insert(*number).second) result.numbers.push_back(*number);
  }
  return result;
}

bool is_section_action(const std::string &text, int number) {
  return number_after(text, kAction) == number;
}

std::vector<std::pair<int, int>> foreign_actions(const std::vector<ActionEntry> &table,
                                                 int number) {
  std::vector<std::pair<int, int>> pairs;
  for (const ActionEntry &entry : table) {
    if (entry.code == 0 || is_section_action(entry.text, number)) continue;
    pairs.emplace_back(entry.code, 0);
  }
  return pairs;
}

bool find_section_files(const std::string &prefix, const std::vector<int> &numbers,
                        std::vector<SectionFiles> *sections, Failure *failure) {
  namespace fs = std::filesystem;
  sections->clear();
  if (numbers.empty()) return true;
  const fs::path prefix_path(prefix);
  const fs::path folder = prefix_path.has_parent_path() ? prefix_path.parent_path() : ".";
  // The file name part of the prefix, then "_section": what every candidate
  // name begins with.
  const std::string head = prefix_path.filename().string() + kSectionInfix;

  // Every id text of the folder: the names "<head><T>.txt".
  std::vector<std::string> id_texts;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    const std::size_t tail = std::char_traits<char>::length(kTextSuffix);
    if (name.size() < head.size() + tail || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail, tail, kTextSuffix) != 0)
      continue;
    id_texts.push_back(name.substr(head.size(), name.size() - head.size() - tail));
  }
  if (error) {
    return failed(failure, "can't open:", folder.string());
  }
  std::sort(id_texts.begin(), id_texts.end());

  // The id texts by the number they read as, each list sorted; a section's
  // exit file "<number>_exit" is none of them.
  std::map<int, std::vector<std::string>> ids_of_number;
  for (const std::string &id : id_texts) {
    const std::optional<int> number = parse_int(id, IntFormat{true, false, false});
    if (number && id != std::to_string(*number) + kExitSuffix) ids_of_number[*number].push_back(id);
  }

  for (int number : numbers) {
    const auto found = ids_of_number.find(number);
    if (found == ids_of_number.end()) {
      return failed(failure, "can't open:", section_file_name(prefix, std::to_string(number)));
    }
    const std::vector<std::string> &candidates = found->second;
    if (candidates.size() > 1) {
      std::string names;
      for (const std::string &id : candidates) {
        if (!names.empty()) names += ' ';
        names += section_file_name(prefix, id);
      }
      return failed(failure,
                    "several section files for section " + std::to_string(number) + ":", names);
    }
    sections->push_back({number, candidates.front(), section_file_name(prefix, candidates.front()),
                         exit_file_name(prefix, number)});
  }
  return true;
}

bool read_whole_file(const std::string &path, std::string *text, Failure *failure) {
  text->clear();
  const UniqueFile file = open_file(path.c_str(), "rb");
  char buffer[1 << 16];
  std::size_t count = 0;
  while (file && (count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
    text->append(buffer, count);
  // A folder opens but can't be read.
  if (!file || std::ferror(file.get())) {
    return failed(failure, "can't open:", path);
  }
  return true;
}

bool whole_lines(const std::string &text, const std::string &name, Failure *failure) {
  if (!text.empty() && text.back() != '\n') return failed(failure, "truncated file:", name);
  return true;
}

std::unique_ptr<fst::SymbolTable> parse_symbol_table(const std::string &text,
                                                     const std::string &name, Failure *failure) {
  const NonFatalFstErrors guard;
  std::istringstream in(text);
  std::unique_ptr<fst::SymbolTable> table(fst::SymbolTable::ReadText(in, name));
  if (!table) failed(failure, "bad format in:", name);
  return table;
}

bool compile_text_fst(const std::string &text, const std::string &name,
                      const fst::SymbolTable *ilabels, const fst::SymbolTable *olabels,
                      fst::StdVectorFst *result, Failure *failure) {
  const NonFatalFstErrors guard;
  std::istringstream in(text);
  // Symbols are only looked up (no symbol is added), so the tables are not
  // changed; this constructor does not copy them.
  const fst::FstCompiler<fst::StdArc> compiler(
      in, name, const_cast<fst::SymbolTable *>(ilabels), const_cast<fst::SymbolTable *>(olabels),
      /*ssyms=*/nullptr, /*accep=*/false, /*ikeep=*/false, /*okeep=*/false, /*nkeep=*/false,
      /*allow_negative_labels=*/false, /*add_symbols=*/false);
  // The reader stops quietly at a line longer than its buffer: then the
  // text was not read to its end.
  if (compiler.Fst().Properties(fst::kError, false) || !in.eof())
    return failed(failure, "bad format in:", name);
  *result = compiler.Fst();
  return true;
}

}  // namespace slu::internal

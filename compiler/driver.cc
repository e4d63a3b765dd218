// Command line, input lines and the run from the first input line to the
// last file.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "command_line.h"
#include "grammar_files.h"
#include "slu_compile.h"
#include "unique_file.h"

namespace slu::internal::compiler {

bool read_line(std::FILE *in, char *buffer) {
  return std::fgets(buffer, kLineBuffer, in) != nullptr;
}

bool read_text_line(std::string_view text, std::size_t *pos, char *buffer) {
  if (*pos >= text.size()) return false;
  // As fgets: up to the line end, included, or kLineBuffer - 1 bytes.
  std::size_t length = std::min<std::size_t>(kLineBuffer - 1, text.size() - *pos);
  const std::size_t line_end = text.find('\n', *pos);
  if (line_end != std::string_view::npos) length = std::min(length, line_end - *pos + 1);
  std::memcpy(buffer, text.data() + *pos, length);
  buffer[length] = '\0';
  *pos += length;
  return true;
}

bool parse_command_line(int argc, char **argv, CommandLine *command_line, Failure *failure) {
  *command_line = CommandLine();
  const CommandOption options[] = {
      {"-prefix", OptionValue::kText, &command_line->prefix, /*required=*/true},
      {"-h", OptionValue::kFlag, &command_line->help},
  };
  return read_command_line(argc, argv, options, failure);
}

std::string usage_text(const char *program) {
  return std::string("Syntax: ") + program + " [-h] -prefix <string>\n";
}

bool start_grammar(compile_state &st, const std::string &prefix, Failure *failure) {
  st.prefix = prefix;
  if (!st.section0_file.open(prefix + kEntrySuffix, failure)) return false;
  write_final(st.section0_file.get(), 0);
  return true;
}

bool handle_line(compile_state &st, const char *line, Failure *failure) {
  GrammarSources &sources = st.sources;
  if (!sources.line_open) ++sources.line;
  const std::size_t length = std::strlen(line);
  sources.line_open = length == 0 || line[length - 1] != '\n';
  if (std::strstr(line, "<section") != nullptr)
    return handle_section(st, line, failure);
  if (std::strstr(line, "<sequence") != nullptr)
    return handle_sequence(st, line, failure);
  if (std::strstr(line, "<keyword") != nullptr)
    return handle_keyword(st, line, failure);
  if (st.patterns) {
    if (std::strstr(line, "<list") != nullptr) return handle_list(st, line, failure);
    if (std::strstr(line, "<item") != nullptr) return handle_item(st, line, failure);
    if (std::strstr(line, "</list>") != nullptr) return end_list(st, failure);
  } else if (std::strstr(line, "<grammar") != nullptr) {
    handle_root(st, line);
  }
  return true;
}

bool finish_grammar(compile_state &st, Failure *failure) {
  if (!st.open_list.empty() && !end_list(st, failure)) return false;
  if (st.section_file.is_open() && st.sequence_number > 0 &&
      !close_sequence(st, Closing::kAtEndOfInput, failure)) {
    // Found at the end of the input: on the last line, unless the closing
    // named a line of its own.
    if (failure->line == 0) failure->line = st.sources.line;
    return false;
  }
  return st.section_file.close(failure) && st.section0_file.close(failure) &&
         write_clean_tail(st, failure) && write_joker(st.prefix, failure) &&
         write_dico(st.prefix + kActionTableSuffix, st.T_dico_action, st.NbAction, failure) &&
         write_dico(st.prefix + kWordTableSuffix, st.T_dico_word, st.NbWord, failure);
}

namespace {

// One compile over the lines that next_line(buffer) delivers until it
// returns false; input_ended(failure) then tells the end of the input from
// a read error. On success *sources (when given) receives the record of
// where each element stands.
template <typename NextLine, typename InputEnded>
bool compile_lines(const std::string &prefix, const std::string &grammar_folder, NextLine next_line,
                   InputEnded input_ended, Failure *failure, GrammarSources *sources) {
  compile_state st;
  st.grammar_folder = grammar_folder;
  if (!start_grammar(st, prefix, failure)) return false;
  char line[kLineBuffer];
  while (next_line(line)) {
    if (!handle_line(st, line, failure)) {
      if (failure->line == 0) failure->line = st.sources.line;
      return false;
    }
  }
  if (!input_ended(failure) || !finish_grammar(st, failure)) return false;
  if (sources != nullptr) *sources = std::move(st.sources);
  return true;
}

}  // namespace

bool compile_grammar(std::FILE *in, const std::string &prefix, Failure *failure,
                     const char *input_name, GrammarSources *sources) {
  // List files are found next to a named grammar file, or from the
  // current folder for standard input.
  std::string folder;
  if (std::strcmp(input_name, "stdin") != 0) {
    const char *slash = std::strrchr(input_name, '/');
    if (slash != nullptr) folder.assign(input_name, slash + 1);
  }
  return compile_lines(
      prefix, folder, [in](char *line) { return read_line(in, line); },
      [in, input_name](Failure *read_failure) {
        // A read error (stdin a directory, or closed) is not the end of the
        // grammar.
        return !std::ferror(in) || failed(read_failure, "can't read:", input_name);
      },
      failure, sources);
}

bool compile_grammar_file(const std::string &path, const std::string &prefix, Failure *failure,
                          GrammarSources *sources) {
  UniqueFile in = open_file(path.c_str(), "r");
  std::error_code error;
  if (!in || std::filesystem::is_directory(path, error))
    return failed(failure, "can't open:", path);
  return compile_grammar(in.get(), prefix, failure, path.c_str(), sources);
}

bool compile_grammar_text(std::string_view grammar, const std::string &prefix, Failure *failure,
                          GrammarSources *sources) {
  std::size_t pos = 0;
  return compile_lines(
      prefix, std::string(), [&](char *line) { return read_text_line(grammar, &pos, line); },
      [](Failure *) { return true; }, failure, sources);
}

}  // namespace slu::internal::compiler

// Command line and the run from the first input line to the last file.
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "grammar_files.h"
#include "slu_compile.h"
#include "unique_file.h"

bool parse_command_line(int argc, char **argv, CommandLine *command_line,
                        slu::Failure *failure) {
  *command_line = CommandLine();
  bool have_prefix = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-prefix") == 0) {
      if (i + 1 >= argc)
        return slu::failed(failure, "must have a value after argument;", "-prefix");
      command_line->prefix = argv[++i];
      have_prefix = true;
    } else if (std::strcmp(argv[i], "-h") == 0) {
      command_line->help = true;
      return true;
    } else {
      return slu::failed(failure, "unknown option:", argv[i]);
    }
  }
  if (!have_prefix) return slu::failed(failure, "bad syntax, check '-h'", "");
  return true;
}

std::string usage_text(const char *program) {
  return std::string("Syntax: ") + program + " [-h] -prefix <string>\n";
}

bool start_grammar(compile_state &st, const std::string &prefix,
                   slu::Failure *failure) {
  st.prefix = prefix;
  if (!st.section0_file.open(prefix + slu::kEntrySuffix, failure)) return false;
  std::fprintf(st.section0_file.get(), "0\n");
  return true;
}

bool handle_line(compile_state &st, const char *line, slu::Failure *failure) {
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
  return true;
}

bool finish_grammar(compile_state &st, slu::Failure *failure) {
  if (st.section_file.is_open() && st.sequence_number > 0 &&
      !close_sequence(st, Closing::kAtEndOfInput, failure))
    return false;
  return st.section_file.close(failure) && st.section0_file.close(failure) &&
         write_clean_tail(st, failure) && write_glouton(st.prefix, failure) &&
         write_dico(st.prefix + slu::kActionTableSuffix, st.T_dico_action,
                    st.NbAction, failure) &&
         write_dico(st.prefix + slu::kWordTableSuffix, st.T_dico_word, st.NbWord,
                    failure);
}

namespace {

// One compile over the lines that next_line(buffer) delivers until it
// returns false; input_ended(failure) then tells the end of the input from
// a read error. On success *sources (when given) receives the record of
// where each element stands.
template <typename NextLine, typename InputEnded>
bool compile_lines(const std::string &prefix, NextLine next_line,
                   InputEnded input_ended, slu::Failure *failure,
                   GrammarSources *sources) {
  compile_state st;
  if (!start_grammar(st, prefix, failure)) return false;
  char line[MAX_LINE];
  while (next_line(line))
    if (!handle_line(st, line, failure)) return false;
  if (!input_ended(failure) || !finish_grammar(st, failure)) return false;
  if (sources != nullptr) *sources = std::move(st.sources);
  return true;
}

}  // namespace

bool compile_grammar(std::FILE *in, const std::string &prefix,
                     slu::Failure *failure, const char *input_name,
                     GrammarSources *sources) {
  return compile_lines(
      prefix, [in](char *line) { return read_line(in, line); },
      [in, input_name](slu::Failure *read_failure) {
        // A read error (stdin a directory, or closed) is not the end of the
        // grammar.
        return !std::ferror(in) || slu::failed(read_failure, "can't read:", input_name);
      },
      failure, sources);
}

bool compile_grammar_file(const std::string &path, const std::string &prefix,
                          slu::Failure *failure, GrammarSources *sources) {
  slu::UniqueFile in = slu::open_file(path.c_str(), "r");
  std::error_code error;
  if (!in || std::filesystem::is_directory(path, error))
    return slu::failed(failure, "can't open:", path);
  return compile_grammar(in.get(), prefix, failure, path.c_str(), sources);
}

bool compile_grammar_text(std::string_view grammar, const std::string &prefix,
                          slu::Failure *failure, GrammarSources *sources) {
  std::size_t pos = 0;
  return compile_lines(
      prefix, [&](char *line) { return read_text_line(grammar, &pos, line); },
      [](slu::Failure *) { return true; }, failure, sources);
}

// Command line and the run from the first input line to the last file.
#include <cstdlib>
#include <cstring>

#include "erreur.h"
#include "slu_compile.h"

std::string parse_command_line(int argc, char **argv) {
  bool have_prefix = false;
  std::string prefix;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-prefix") == 0) {
      if (i + 1 >= argc) ERREUR("must have a value after argument;", "-prefix");
      prefix = argv[++i];
      have_prefix = true;
    } else if (std::strcmp(argv[i], "-h") == 0) {
      std::fprintf(stderr, "Syntax: %s [-h] -prefix <string>\n", argv[0]);
      std::exit(0);
    } else {
      ERREUR("unknown option:", argv[i]);
    }
  }
  if (!have_prefix) ERREUR("bad syntax, check '-h'", "");
  return prefix;
}

void compile_grammar(std::FILE *in, const std::string &prefix) {
  compile_state st;
  st.prefix = prefix;
  st.section0_file.open(prefix + "_section0.txt");
  std::fprintf(st.section0_file.get(), "0\n");

  char line[MAX_LINE];
  while (read_line(in, line)) {
    if (std::strstr(line, "<section") != nullptr)
      handle_section(st, line);
    else if (std::strstr(line, "<sequence") != nullptr)
      handle_sequence(st, line);
    else if (std::strstr(line, "<keyword") != nullptr)
      handle_keyword(st, line);
  }
  // A read error (stdin a directory, or closed) is not the end of the grammar.
  if (std::ferror(in)) ERREUR("can't read:", "stdin");

  if (st.section_file.is_open() && st.sequence_number > 0)
    close_sequence(st, closing::at_end_of_input);
  st.section_file.close();
  st.section0_file.close();

  write_clean_tail(prefix);
  write_glouton(prefix);
  write_dico(prefix + "_dico_action.txt", T_dico_action, NbAction);
  write_dico(prefix + "_dico_word.txt", T_dico_word, NbWord);
}

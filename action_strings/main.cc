// slu_action_strings: prints one example word string for every action of a
// section of a compiled understanding model.
#include <cstdio>

#include "slu_action_strings.h"

int main(int argc, char **argv) {
  command_line settings;
  if (read_command_line(argc, argv, &settings) == command_line_result::help) {
    print_usage(stderr, argv[0]);
    return 0;
  }
  load_action(settings.action);
  process_section(settings.section, settings.fst, settings.dico);
  return 0;
}

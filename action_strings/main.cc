// slu_action_strings: prints one example word string for every action of a
// section of a compiled understanding model.
#include <cstdio>

#include "failure.h"
#include "slu_action_strings.h"

int main(int argc, char **argv) {
  CommandLine settings;
  slu::Failure failure;
  if (!read_command_line(argc, argv, &settings, &failure))
    slu::report_failure(failure);
  if (settings.help) {
    print_usage(stderr, argv[0]);
    return 0;
  }
  if (!load_action(settings.action, &failure) ||
      !process_section(settings.section, settings.fst, settings.dico,
                       &failure)) {
    slu::report_failure(failure);
  }
  return 0;
}

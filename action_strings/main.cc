// slu_action_strings: prints one example word string for every action of a
// section of a compiled understanding model.
#include <cstdio>

#include "failure.h"
#include "slu_action_strings.h"

int main(int argc, char **argv) {
  namespace action_strings = slu::internal::action_strings;
  action_strings::CommandLine settings;
  slu::internal::Failure failure;
  if (!action_strings::read_command_line(argc, argv, &settings, &failure))
    slu::internal::report_failure(failure);
  if (settings.help) {
    action_strings::print_usage(stderr, argv[0]);
    return 0;
  }
  action_strings::ActionList actions;
  if (!action_strings::load_action(settings.action.c_str(), &actions, &failure) ||
      !action_strings::process_section(actions, settings.section, settings.fst.c_str(),
                                       settings.dico.c_str(), &failure)) {
    slu::internal::report_failure(failure);
  }
  return 0;
}

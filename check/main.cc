// slu_check: checks a grammar in one process and reports, by its line
// numbers, what keeps it from understanding well.
#include <cstdio>
#include <string>

#include "failure.h"
#include "slu_check.h"

int main(int argc, char **argv) {
  slu::Failure failure;
  slu::CheckCommand command;
  if (!slu::read_check_command_line(argc, argv, &command, &failure)) slu::report_failure(failure);
  if (command.help) {
    std::fputs(command.help_text.c_str(), stdout);
    return 0;
  }
  slu::CheckReport report;
  if (!slu::check_grammar(command.settings, &report, &failure)) slu::report_failure(failure);
  const std::string out = command.json ? slu::json_report(report, command.phrases, command.strict)
                                       : slu::text_report(report, command.phrases);
  std::fwrite(out.data(), 1, out.size(), stdout);  // a short write sets the error flag
  if (!slu::flush_stdout(&failure)) slu::report_failure(failure);
  return slu::check_status(report, command.strict);
}

// slu_check: checks a grammar in one process and reports, by its line
// numbers, what keeps it from understanding well.
#include <cstdio>
#include <string>

#include "failure.h"
#include "slu_check.h"

int main(int argc, char **argv) {
  slu::internal::Failure failure;
  slu::internal::CheckCommand command;
  if (!slu::internal::read_check_command_line(argc, argv, &command, &failure))
    slu::internal::report_failure(failure);
  if (command.help) {
    std::fputs(command.help_text.c_str(), stdout);
    return 0;
  }
  slu::internal::CheckReport report;
  if (!slu::internal::check_grammar(command.settings, &report, &failure))
    slu::internal::report_failure(failure);
  const std::string out = command.json
                              ? slu::internal::json_report(report, command.phrases, command.strict)
                              : slu::internal::text_report(report, command.phrases);
  std::fwrite(out.data(), 1, out.size(), stdout);  // a short write sets the error flag
  if (!slu::internal::flush_stdout(&failure)) slu::internal::report_failure(failure);
  return slu::internal::check_status(report, command.strict);
}

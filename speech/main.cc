// slu_speech_resources: writes, beside a grammar's model, the pronunciations,
// language model, recogniser grammars and word acceptor that a speech
// recogniser needs to hear that grammar.
#include <cstdio>
#include <string>

#include "failure.h"
#include "speech_resources.h"

int main(int argc, char **argv) {
  slu::internal::Failure failure;
  slu::internal::SpeechCommand command;
  if (!slu::internal::read_speech_command_line(argc, argv, &command, &failure))
    slu::internal::report_failure(failure);
  if (command.help) {
    std::fputs(command.help_text.c_str(), stdout);
    if (!slu::internal::flush_stdout(&failure)) slu::internal::report_failure(failure);
    return 0;
  }
  slu::internal::SpeechReport report;
  const bool made = slu::internal::make_speech_resources(command.settings, &report, &failure);
  for (const std::string &warning : report.warnings)
    std::fprintf(stderr, "slu_speech_resources: warning: %s\n", warning.c_str());
  if (!made) slu::internal::report_failure(failure);
  std::string line = "wrote";
  for (const std::string &file : report.files) line += " " + file;
  std::printf("%s\n", line.c_str());
  if (!slu::internal::flush_stdout(&failure)) slu::internal::report_failure(failure);
  return 0;
}

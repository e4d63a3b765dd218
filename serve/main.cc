// slu_serve: understanding models and slu_check over HTTP, and the grammar
// author's playground.
#include <cstdio>

#include "failure.h"
#include "serve.h"

int main(int argc, char **argv) {
  slu::Failure failure;
  slu::ServeSettings settings;
  if (!slu::read_serve_command_line(argc, argv, &settings, &failure)) slu::report_failure(failure);
  if (settings.help) {
    std::fputs(settings.help_text.c_str(), stdout);
    return 0;
  }
  if (!slu::run_server(settings, &failure)) slu::report_failure(failure);
  return 0;
}

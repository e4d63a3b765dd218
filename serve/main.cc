// slu_serve: understanding models and slu_check over HTTP, and the grammar
// author's playground.
#include <cstdio>

#include "failure.h"
#include "serve.h"

int main(int argc, char **argv) {
  slu::internal::Failure failure;
  slu::internal::ServeSettings settings;
  if (!slu::internal::read_serve_command_line(argc, argv, &settings, &failure))
    slu::internal::report_failure(failure);
  if (settings.help) {
    std::fputs(settings.help_text.c_str(), stdout);
    return 0;
  }
  if (!slu::internal::run_server(settings, &failure)) slu::internal::report_failure(failure);
  return 0;
}

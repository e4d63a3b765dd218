// slu_compile: reads a grammar on stdin and writes its transducers and
// symbol tables under the prefix given with "-prefix".
#include <cstdio>

#include "failure.h"
#include "slu_compile.h"

int main(int argc, char **argv) {
  namespace compiler = slu::internal::compiler;
  compiler::CommandLine command_line;
  slu::internal::Failure failure;
  if (!compiler::parse_command_line(argc, argv, &command_line, &failure))
    slu::internal::report_failure(failure);
  if (command_line.help) {
    std::fputs(compiler::usage_text(argv[0]).c_str(), stderr);
    return 0;
  }
  if (!compiler::compile_grammar(stdin, command_line.prefix, &failure))
    slu::internal::report_failure(failure);
  return 0;
}

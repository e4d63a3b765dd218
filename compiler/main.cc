// slu_compile: reads a grammar on stdin and writes its transducers and
// symbol tables under the prefix given with "-prefix".
#include <cstdio>

#include "slu_compile.h"

int main(int argc, char **argv) {
  const std::string prefix = parse_command_line(argc, argv);
  compile_grammar(stdin, prefix);
  return 0;
}

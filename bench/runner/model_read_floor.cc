// The start-up floor of quiro_slu: a program that only links OpenFst and
// reads the two models it is given, then exits.
#include <memory>

#include <fst/fstlib.h>

int main(int argc, char **argv) {
  int read = 0;
  for (int i = 1; i < argc; ++i) {
    std::unique_ptr<fst::StdVectorFst> model(fst::StdVectorFst::Read(argv[i]));
    if (model) ++read;
  }
  return read == argc - 1 ? 0 : 1;
}

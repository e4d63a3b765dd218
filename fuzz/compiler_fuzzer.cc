// Whole grammars on the compiler's input.
#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "slu_compile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string prefix = (fresh_scratch_folder() / "out").string();
  std::string grammar(reinterpret_cast<const char *>(data), size);
  std::FILE *in = fmemopen(grammar.data(), grammar.size(), "r");
  if (in == nullptr) return 0;  // fmemopen refuses an empty buffer
  reset_dictionaries();
  survive_fatal([&] { compile_grammar(in, prefix); });
  std::fclose(in);
  return 0;
}

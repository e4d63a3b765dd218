// Whole grammars on the compiler's input. The compiler returns its errors,
// so a bad grammar ends its compile, never the fuzzer: this target links no
// replacement of fatal_exit, and a library call that still ended the
// process would show as a finding.
#include <string_view>

#include "fuzz_support.h"
#include "slu_compile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string prefix = (fresh_scratch_folder() / "out").string();
  slu::internal::Failure failure;
  slu::internal::compiler::compile_grammar_text(
      std::string_view(reinterpret_cast<const char *>(data), size), prefix, &failure);
  return 0;
}

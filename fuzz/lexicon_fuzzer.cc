// Arbitrary forward lexicon files ("key [code]" lines) for load_lexicon.
#include "lexicon_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzz_lexicon_file(data, size, load_lexicon);
}

// Arbitrary inverse lexicon files ("code key" lines) for load_lexicon_inv.
#include "lexicon_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzz_lexicon_file(data, size, load_lexicon_inv);
}

// Arbitrary action tables for slu_action_strings' loader.
#include "fuzz_support.h"
#include "slu_action_strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The loader takes a path, so each input is first written to a file in the freshly emptied
  // scratch folder.
  const std::string path = input_file(data, size);
  slu::internal::Failure failure;
  slu::internal::action_strings::ActionList actions;
  // Result and failure go unchecked; only a crash counts.
  slu::internal::action_strings::load_action(path.c_str(), &actions, &failure);
  return 0;
}

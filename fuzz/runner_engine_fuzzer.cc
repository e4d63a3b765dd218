// Arbitrary standard input for quiro_slu: the runner's word reading, then the
// engine's understanding of those words on an example model.
//
// The model is the one scripts/fuzz.sh builds from examples/coffee_shop.xml:
// the files "<prefix>_dico_word.txt", "<prefix>_dico_action.txt",
// "<prefix>_model.fst" and "<prefix>_clean.fst", with the prefix taken from
// SLU_FUZZ_MODEL or, without it, "model/coffee_shop" beside this program.
// The engine is loaded once; every input is one run_slu call, with a number
// of analyses (prevn 0 to 3) that the input's length chooses.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "runner.h"
#include "slu_engine.h"

namespace {

slu_t *engine = nullptr;

std::string model_prefix(const char *argv0) {
  if (const char *prefix = std::getenv("SLU_FUZZ_MODEL")) return prefix;
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) self = argv0;
  return (self.parent_path() / "model" / "coffee_shop").string();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char ***argv) {
  const std::string prefix = model_prefix((*argv)[0]);
  const std::string words = prefix + "_dico_word.txt";
  const std::string actions = prefix + "_dico_action.txt";
  const std::string model = prefix + "_model.fst";
  const std::string clean = prefix + "_clean.fst";
  survive_fatal(
      [&] { engine = init_slu(words.c_str(), actions.c_str(), model.c_str(), clean.c_str()); });
  if (engine == nullptr) {
    std::fprintf(stderr, "runner_engine_fuzzer: no model under %s\n", prefix.c_str());
    std::exit(1);
  }
  // The analyses go nowhere: the fuzzer looks for faults, not for output.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::exit(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string> words;
  std::string input(reinterpret_cast<const char *>(data), size);
  survive_fatal([&] {
    // fmemopen refuses an empty buffer: empty input is no word at all.
    if (std::FILE *in = fmemopen(input.data(), input.size(), "r")) {
      slu::internal::Failure failure;
      const bool read = slu::internal::runner::read_words(in, &words, &failure);
      std::fclose(in);
      if (!read) return;  // more words than a run may hold
    }
    std::vector<char *> texts;
    for (std::string &w : words) texts.push_back(w.data());
    texts.push_back(nullptr);
    run_slu(engine, texts.data(), static_cast<int>(words.size()),
            static_cast<int>(size % 4), nullptr);
  });
  return 0;
}

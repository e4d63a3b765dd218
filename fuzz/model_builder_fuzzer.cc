// Arbitrary compiler files for the model builder: read_compiled_grammar on
// the files of one prefix, then build_models in memory.
//
// The input holds the files one after the other, each after a line
//   ==> <name> <==
// (as head(1) prints several files), where <name> is what follows the
// prefix in the file's name: "_dico_word.txt", "_section1.txt", ... A name
// with a character other than a letter, a digit or "_.+-" is left out, so
// that every file stays in the scratch folder. Seeds: the files of the
// compiler's golden cases, gathered so by scripts/fuzz.sh.
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "make_model.h"

namespace {

bool safe_name(std::string_view name) {
  if (name.empty() || name.size() > 100) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '.' || c == '+' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view input(reinterpret_cast<const char *>(data), size);
  const std::filesystem::path &folder = fresh_scratch_folder();
  const std::string prefix = (folder / "g").string();
  constexpr std::string_view kOpen = "==> ", kClose = " <==\n";
  std::size_t at = input.find(kOpen);
  while (at != std::string_view::npos) {
    const std::size_t name_end = input.find(kClose, at + kOpen.size());
    if (name_end == std::string_view::npos) break;
    const std::string_view name = input.substr(at + kOpen.size(), name_end - at - kOpen.size());
    const std::size_t content = name_end + kClose.size();
    const std::size_t next = input.find(std::string("\n") + std::string(kOpen), content - 1);
    const std::size_t content_end = next == std::string_view::npos ? size : next + 1;
    if (safe_name(name)) {
      std::FILE *f = std::fopen((prefix + std::string(name)).c_str(), "wb");
      if (f == nullptr) std::abort();
      std::fwrite(input.data() + content, 1, content_end - content, f);
      std::fclose(f);
    }
    at = next == std::string_view::npos ? next : next + 1;
  }

  slu::internal::CompiledGrammar grammar;
  slu::internal::Failure failure;
  if (!slu::internal::read_compiled_grammar(prefix, &grammar, &failure)) return 0;
  slu::internal::Models models;
  slu::internal::build_models(grammar, &models, &failure);
  return 0;
}

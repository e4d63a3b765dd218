// Understanding one utterance of 10 and of 100 words, in process, with the
// model of a grammar at the compiler's capacity (gen_grammar.sh, about 930
// words and 960 actions), built at start-up with slu_compile and
// slu_make_model.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "slu_engine.h"
#include "understand.h"
#include "zeb_liblex.h"

namespace {

const std::string kDir = WORK_DIR;
const std::string kPrefix = kDir + "/capacity";
slu_t *engine = nullptr;

void build_model() {
  const std::string cmd = "mkdir -p '" + kDir + "' && bash '" GEN_GRAMMAR "' > '" + kPrefix +
                          ".xml' && '" COMPILER "' -prefix '" + kPrefix + "' < '" + kPrefix +
                          ".xml' && '" MAKE_MODEL "' -prefix '" + kPrefix + "' > /dev/null";
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "bench_runner: can't build the model in %s\n", kDir.c_str());
    std::exit(1);
  }
  engine = init_slu((kPrefix + "_dico_word.txt").c_str(), (kPrefix + "_dico_action.txt").c_str(),
                 (kPrefix + "_model.fst").c_str(), (kPrefix + "_clean.fst").c_str());
}

// The words of keyword k of the generated grammar.
void keyword_words(int k, std::vector<std::string> &out) {
  for (int j = 0; j < 3; ++j) out.push_back("w" + std::to_string((k * 3 + j) % 900));
}

// A walk through section 3: its start words, then its keywords in order,
// with an unknown word every 20 words; cut at n words.
std::vector<std::string> utterance(int n) {
  std::vector<std::string> words = {"start3", "now"};
  for (int k = 144; static_cast<int>(words.size()) < n; ++k) {
    if (words.size() % 20 == 19) words.push_back("euh");
    keyword_words(k, words);
  }
  words.resize(n);
  return words;
}

void BM_Understand(benchmark::State &state) {
  const std::vector<std::string> words = utterance(static_cast<int>(state.range(0)));
  const int lexid = engine->lexidword;
  std::size_t actions = 0;
  for (auto _ : state) {
    const quiro::CleanInput in = quiro::clean_input(words, [lexid](const std::string &w) {
      int code = -1;
      return word2code(lexid, w.c_str(), &code) ? code : -1;
    });
    const auto analyses = quiro::understand(*engine->fstModel, *engine->fstClean, in, 1);
    actions = analyses.empty() ? 0 : analyses.front().actions.size();
    benchmark::DoNotOptimize(actions);
  }
  state.counters["actions"] = static_cast<double>(actions);
}
BENCHMARK(BM_Understand)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// The same with the five best analyses of distinct action sequences.
void BM_UnderstandFiveBest(benchmark::State &state) {
  const std::vector<std::string> words = utterance(static_cast<int>(state.range(0)));
  const int lexid = engine->lexidword;
  for (auto _ : state) {
    const quiro::CleanInput in = quiro::clean_input(words, [lexid](const std::string &w) {
      int code = -1;
      return word2code(lexid, w.c_str(), &code) ? code : -1;
    });
    benchmark::DoNotOptimize(quiro::understand(*engine->fstModel, *engine->fstClean, in, 5));
  }
}
// Over input lengths: the search for distinct analyses stays linear.
BENCHMARK(BM_UnderstandFiveBest)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  build_model();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  free_slu(engine);
  return 0;
}

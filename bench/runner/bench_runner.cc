// Understanding one utterance in process, for the best analysis and the five
// best, at 10, 100, 1,000 and 10,000 words, for three shapes of input:
//   walk     a walk through a section of a grammar at the compiler's
//            capacity (gen_grammar.sh, about 930 words and 960 actions):
//            its start words, then its keywords in order, with an unknown
//            word every 20 words;
//   hello_zz "hello zz" over and over on examples/pizzeria.xml: a start word
//            and an unknown word, which many analyses read the same way;
//   repeat   one keyword of a variable sequence of the capacity grammar,
//            over and over after its section's start words.
// The models are built at start-up with slu_compile and slu_make_model, and
// read as the engine reads them.
// What is timed is engine::lattice_search() on the words' labels (looking the
// words up is not); each case starts with one call that is not timed. After the runs, a table
// gives each case's time per word, the ratio of the times at 10,000 and
// 1,000 words (linear time keeps it near 10) and the peak heap memory of
// one call.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "failure.h"
#include "grammar_files.h"
#include "lattice_search.h"
#include "model_file.h"
#include "zeb_liblex.h"

namespace engine = slu::internal::engine;

// ---- Heap use: every allocation of the process is counted, so that the
// peak of one call can be read.
namespace {
std::atomic<long> heap_in_use{0};
std::atomic<long> heap_peak{0};

void *counted_alloc(std::size_t size) {
  void *p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  const long now = heap_in_use += static_cast<long>(malloc_usable_size(p));
  long peak = heap_peak.load(std::memory_order_relaxed);
  while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void counted_free(void *p) {
  if (p == nullptr) return;
  heap_in_use -= static_cast<long>(malloc_usable_size(p));
  std::free(p);
}
}  // namespace

void *operator new(std::size_t size) { return counted_alloc(size); }
void *operator new[](std::size_t size) { return counted_alloc(size); }
void operator delete(void *p) noexcept { counted_free(p); }
void operator delete[](void *p) noexcept { counted_free(p); }
void operator delete(void *p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void *p, std::size_t) noexcept { counted_free(p); }

namespace {

const std::string kDir = WORK_DIR;

struct Engine {
  int lexidword = -1;  // the word table, in the lexicon registry
  engine::SearchModel search;
};
Engine capacity, pizzeria;

// Builds the model of the grammar that `make_grammar` writes under prefix
// and loads it.
void build_model(const std::string &make_grammar, const std::string &prefix, Engine &engine) {
  const std::string cmd = "mkdir -p '" + kDir + "' && " + make_grammar + " > '" + prefix +
                          ".xml' && '" COMPILER "' -prefix '" + prefix + "' < '" + prefix +
                          ".xml' && '" MAKE_MODEL "' -prefix '" + prefix + "' > /dev/null";
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "bench_runner: can't build the model in %s\n", kDir.c_str());
    std::exit(1);
  }
  engine.lexidword = load_lexicon((prefix + slu::internal::kWordTableSuffix).c_str());
  std::unique_ptr<fst::StdVectorFst> model, clean;
  slu::internal::Failure failure;
  if (!engine::read_models((prefix + slu::internal::kModelSuffix).c_str(),
                           (prefix + slu::internal::kCleanModelSuffix).c_str(), &model, &clean,
                           &engine.search, &failure))
    slu::internal::report_failure(failure);
}

// The words of keyword k of the generated grammar.
void keyword_words(int k, std::vector<std::string> &out) {
  for (int j = 0; j < 3; ++j) out.push_back("w" + std::to_string((k * 3 + j) % 900));
}

// A walk through section 3: its start words, then its keywords in order,
// with an unknown word every 20 words; cut at n words.
std::vector<std::string> walk(int n) {
  std::vector<std::string> words = {"start3", "now"};
  for (int k = 144; static_cast<int>(words.size()) < n; ++k) {
    if (words.size() % 20 == 19) words.push_back("euh");
    keyword_words(k, words);
  }
  words.resize(n);
  return words;
}

std::vector<std::string> hello_zz(int n) {
  std::vector<std::string> words;
  while (static_cast<int>(words.size()) < n) words.insert(words.end(), {"hello", "zz"});
  words.resize(n);
  return words;
}

// Section 3's start words, then the first keyword of its second sequence
// (variable) again and again.
std::vector<std::string> repeat(int n) {
  std::vector<std::string> words = {"start3", "now"};
  while (static_cast<int>(words.size()) < n) keyword_words(2 * 4 * 18 + 18, words);
  words.resize(n);
  return words;
}

struct Shape {
  const char *name;
  std::vector<std::string> (*words)(int);
  Engine *engine;
};
const Shape kShapes[] = {{"walk", walk, &capacity},
                         {"hello_zz", hello_zz, &pizzeria},
                         {"repeat", repeat, &capacity}};
const int kLengths[] = {10, 100, 1000, 10000};

// The words as the engine reads them, looked up in the engine's word table.
engine::CleanInput labels(const Engine &engine, const std::vector<std::string> &words) {
  const int lexid = engine.lexidword;
  return engine::clean_input(words, [lexid](const std::string &w) {
    int code = -1;
    return word2code(lexid, w.c_str(), &code) ? code : -1;
  });
}

// The name of the benchmark of a shape and mode, and the name under which
// it reports a length.
std::string name(const Shape &shape, int nbest) {
  return std::string("understand/") + shape.name + "/" + (nbest == 1 ? "best" : "5best");
}
std::string name(const Shape &shape, int nbest, int length) {
  return name(shape, nbest) + "/" + std::to_string(length);
}

std::map<std::string, long> peak_bytes;  // by benchmark name

void BM_Understand(benchmark::State &state, const Shape &shape, int nbest) {
  const std::vector<std::string> words = shape.words(static_cast<int>(state.range(0)));
  const engine::CleanInput in = labels(*shape.engine, words);
  const engine::SearchModel &search = shape.engine->search;
  engine::SearchResult result = engine::lattice_search(search, in, nbest);  // warm-up
  for (auto _ : state) {
    result = engine::lattice_search(search, in, nbest);
    benchmark::DoNotOptimize(result);
  }
  state.counters["analyses"] = static_cast<double>(result.paths.size());
  state.counters["budget"] = result.budget_reached ? 1 : 0;
  state.counters["per_word"] = benchmark::Counter(
      static_cast<double>(words.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // One more call, for its peak heap use above what was in use before it:
  // in a thread of its own, whose memory kept from one call to the next
  // starts empty.
  result = {};
  long peak = 0;
  std::thread([&] {
    const long before = heap_in_use.load();
    heap_peak = before;
    benchmark::DoNotOptimize(engine::lattice_search(search, in, nbest));
    peak = heap_peak.load() - before;
  }).join();
  peak_bytes[name(shape, nbest, static_cast<int>(state.range(0)))] = peak;
}

// Keeps each case's CPU time per iteration for the table at the end: the
// least of its repetitions, the one least disturbed by other processes.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const double t = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const auto [it, added] = seconds.emplace(run.run_name.function_name + "/" + run.run_name.args, t);
      if (!added) it->second = std::min(it->second, t);
    }
  }
  std::map<std::string, double> seconds;
};

void print_table(const TableReporter &reporter) {
  std::printf("\n%-10s %-6s %7s %12s %12s %10s %12s\n", "shape", "mode", "words", "time",
              "per word", "10k/1k", "peak heap");
  for (const Shape &shape : kShapes) {
    for (int nbest : {1, 5}) {
      for (int length : kLengths) {
        const std::string n = name(shape, nbest, length);
        const auto t = reporter.seconds.find(n);
        if (t == reporter.seconds.end()) continue;
        char ratio[32] = "";
        if (length == 10000) {
          const auto t1k = reporter.seconds.find(name(shape, nbest, 1000));
          if (t1k != reporter.seconds.end())
            std::snprintf(ratio, sizeof ratio, "%.2f", t->second / t1k->second);
        }
        std::printf("%-10s %-6s %7d %10.1f us %9.3f us %10s %9.0f KB\n", shape.name,
                    nbest == 1 ? "best" : "5best", length, t->second * 1e6,
                    t->second * 1e6 / length, ratio, peak_bytes[n] / 1024.0);
      }
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  build_model("bash '" GEN_GRAMMAR "'", kDir + "/capacity", capacity);
  build_model("cat '" PIZZERIA "'", kDir + "/pizzeria", pizzeria);
  for (const Shape &shape : kShapes) {
    for (int nbest : {1, 5}) {
      auto *b = benchmark::RegisterBenchmark(
          name(shape, nbest).c_str(),
          [&shape, nbest](benchmark::State &state) { BM_Understand(state, shape, nbest); });
      for (int length : kLengths) b->Arg(length);
      b->Unit(benchmark::kMicrosecond)->Repetitions(3);
    }
  }
  benchmark::Initialize(&argc, argv);
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_table(reporter);
  benchmark::Shutdown();
  delete_lexicon(capacity.lexidword);
  delete_lexicon(pizzeria.lexidword);
  return 0;
}

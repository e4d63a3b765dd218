// Lexicon library against std::map<std::string,int> and fst::SymbolTable on
// a generated forward lexicon file of 1,000,000 distinct words: loading,
// word to code and code to word, then the memory held per entry.
#include <benchmark/benchmark.h>
#include <fst/symbol-table.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "zeb_liblex.h"

namespace {

constexpr int kWords = 1000000;
// Each library load uses up one of the 100 lexicon ids of the process.
constexpr int kLoadIterations = 3;
constexpr int kLoadRepetitions = 3;
// The machine may be shared: every figure is the median of some repetitions.
constexpr int kLookupRepetitions = 5;

std::string g_file;                 // the generated lexicon file
std::vector<std::string> g_words;   // every word, in a shuffled order
std::vector<int> g_codes;           // every code, in a shuffled order

// Random distinct lower-case words of 4 to 12 letters, in random order, with
// the codes 0 to kWords - 1: "word code" lines, as the grammar compiler
// writes its symbol tables.
void generate_lexicon(const std::string &path) {
  std::mt19937_64 rng(20240601);
  std::uniform_int_distribution<int> length(4, 12), letter('a', 'z');
  std::unordered_set<std::string> seen;
  seen.reserve(kWords * 2);
  g_words.reserve(kWords);
  while (static_cast<int>(g_words.size()) < kWords) {
    std::string w(length(rng), ' ');
    for (char &c : w) c = static_cast<char>(letter(rng));
    if (seen.insert(w).second) g_words.push_back(std::move(w));
  }
  FILE *f = std::fopen(path.c_str(), "w");
  if (!f) {
    std::perror(path.c_str());
    std::exit(1);
  }
  for (int i = 0; i < kWords; ++i) std::fprintf(f, "%s %d\n", g_words[i].c_str(), i);
  std::fclose(f);
  std::shuffle(g_words.begin(), g_words.end(), rng);
  g_codes.resize(kWords);
  for (int i = 0; i < kWords; ++i) g_codes[i] = i;
  std::shuffle(g_codes.begin(), g_codes.end(), rng);
}

// The same reading as the library's forward loader (4000-byte lines, fields
// split on blank, tab and newline, missing code = previous plus one), filling
// a std::map instead.
std::map<std::string, int> load_map(const std::string &path) {
  std::map<std::string, int> m;
  FILE *f = std::fopen(path.c_str(), "r");
  if (!f) return m;
  char buf[4000];
  int previous = 0;
  auto sep = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  while (std::fgets(buf, sizeof buf, f)) {
    char *end = buf + std::strlen(buf);
    char *p = buf;
    while (p < end && sep(*p)) ++p;
    char *key_end = end;
    int code = previous + 1;
    if (p < end) {
      key_end = p;
      while (key_end < end && !sep(*key_end)) ++key_end;
      char *second = key_end;
      while (second < end && sep(*second)) ++second;
      if (second < end) std::from_chars(second, end, code);
    }
    m.emplace(std::string(buf, key_end), code);
    previous = code;
  }
  std::fclose(f);
  return m;
}

fst::SymbolTable *load_symbol_table(const std::string &path) {
  return fst::SymbolTable::ReadText(path);
}

// ---- Loading -------------------------------------------------------------

void BM_Load_zeb_liblex(benchmark::State &state) {
  for (auto _ : state) {
    int id = load_lexicon(g_file.c_str());
    state.PauseTiming();
    delete_lexicon(id);
    malloc_trim(0);  // every load starts from a consolidated heap
    state.ResumeTiming();
  }
}

void BM_Load_std_map(benchmark::State &state) {
  for (auto _ : state) {
    auto m = std::make_unique<std::map<std::string, int>>(load_map(g_file));
    state.PauseTiming();
    m.reset();
    malloc_trim(0);  // every load starts from a consolidated heap
    state.ResumeTiming();
  }
}

void BM_Load_SymbolTable(benchmark::State &state) {
  for (auto _ : state) {
    std::unique_ptr<fst::SymbolTable> t(load_symbol_table(g_file));
    state.PauseTiming();
    t.reset();
    malloc_trim(0);  // every load starts from a consolidated heap
    state.ResumeTiming();
  }
}

// ---- Look-ups on one loaded copy of each ---------------------------------

int g_lexid = -1;
std::map<std::string, int> *g_map;
fst::SymbolTable *g_table;

void setup_lookups() {
  if (g_lexid >= 0) return;
  g_lexid = load_lexicon(g_file.c_str());
  g_map = new std::map<std::string, int>(load_map(g_file));
  g_table = load_symbol_table(g_file);
}

void BM_WordToCode_zeb_liblex(benchmark::State &state) {
  setup_lookups();
  size_t i = 0;
  for (auto _ : state) {
    int code;
    benchmark::DoNotOptimize(word2code(g_lexid, g_words[i].c_str(), &code));
    benchmark::DoNotOptimize(code);
    if (++i == g_words.size()) i = 0;
  }
}

void BM_WordToCode_std_map(benchmark::State &state) {
  setup_lookups();
  size_t i = 0;
  for (auto _ : state) {
    auto it = g_map->find(g_words[i]);
    benchmark::DoNotOptimize(it->second);
    if (++i == g_words.size()) i = 0;
  }
}

void BM_WordToCode_SymbolTable(benchmark::State &state) {
  setup_lookups();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(g_table->Find(g_words[i]));
    if (++i == g_words.size()) i = 0;
  }
}

void BM_CodeToWord_zeb_liblex(benchmark::State &state) {
  setup_lookups();
  size_t i = 0;
  for (auto _ : state) {
    char *word;
    benchmark::DoNotOptimize(code2word(g_lexid, g_codes[i], &word));
    benchmark::DoNotOptimize(word);
    if (++i == g_codes.size()) i = 0;
  }
}

void BM_CodeToWord_SymbolTable(benchmark::State &state) {
  setup_lookups();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(g_table->Find(static_cast<int64_t>(g_codes[i])));
    if (++i == g_codes.size()) i = 0;
  }
}

#define LOAD_BENCHMARK(f)                                                       \
  BENCHMARK(f)->Iterations(kLoadIterations)->Repetitions(kLoadRepetitions)   \
      ->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)
#define LOOKUP_BENCHMARK(f) \
  BENCHMARK(f)->Repetitions(kLookupRepetitions)->ReportAggregatesOnly(true)

LOAD_BENCHMARK(BM_Load_zeb_liblex);
LOAD_BENCHMARK(BM_Load_std_map);
LOAD_BENCHMARK(BM_Load_SymbolTable);
LOOKUP_BENCHMARK(BM_WordToCode_zeb_liblex);
LOOKUP_BENCHMARK(BM_WordToCode_std_map);
LOOKUP_BENCHMARK(BM_WordToCode_SymbolTable);
LOOKUP_BENCHMARK(BM_CodeToWord_zeb_liblex);
LOOKUP_BENCHMARK(BM_CodeToWord_SymbolTable);

// Keeps the median CPU time per iteration of every benchmark for the ratios
// (CPU time, since other processes may take the processors in between).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        times[run.run_name.function_name] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
};
// ---- Memory --------------------------------------------------------------

struct Memory {
  double live_bytes;  // heap in use after the load (mallinfo2, mmapped blocks included)
  double peak_bytes;  // rise of the peak resident set during the load
};

long peak_rss_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) * 1024;
  return 0;
}

// Loads in a child process so that every contender starts from the same
// heap; the child resets its peak resident set before the load.
template <typename Load>
Memory measure(Load load) {
  int fds[2];
  if (pipe(fds) != 0) return {0, 0};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    malloc_trim(0);
    {
      std::ofstream reset("/proc/self/clear_refs");
      reset << "5";
    }
    long rss0 = peak_rss_bytes();
    auto heap_in_use = [] {
      struct mallinfo2 mi = mallinfo2();
      return static_cast<double>(mi.uordblks + mi.hblkhd);
    };
    double heap0 = heap_in_use();
    load();
    Memory m{heap_in_use() - heap0,
             static_cast<double>(peak_rss_bytes() - rss0)};
    if (write(fds[1], &m, sizeof m) != sizeof m) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  Memory m{0, 0};
  if (read(fds[0], &m, sizeof m) != sizeof m) m = {0, 0};
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return m;
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  char dir_template[] = "/tmp/bench_lexicon.XXXXXX";
  if (!mkdtemp(dir_template)) {
    std::perror("mkdtemp");
    return 1;
  }
  std::filesystem::path dir(dir_template);
  g_file = (dir / "lexicon.txt").string();
  generate_lexicon(g_file);

  Memory mem_lex = measure([] { load_lexicon(g_file.c_str()); });
  Memory mem_map = measure([] { static auto *m = new std::map<std::string, int>(load_map(g_file)); benchmark::DoNotOptimize(m); });
  Memory mem_sym = measure([] { static auto *t = load_symbol_table(g_file); benchmark::DoNotOptimize(t); });

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::filesystem::remove_all(dir);

  auto ratio = [&](const char *a, const char *b) {
    auto ia = reporter.times.find(a), ib = reporter.times.find(b);
    if (ia == reporter.times.end() || ib == reporter.times.end() || ib->second == 0) return -1.0;
    return ia->second / ib->second;
  };
  std::printf("\nRatios of median CPU times, zeb_liblex / other, %d words"
              " (target <= 1.0 against std::map)\n", kWords);
  std::printf("  load_lexicon / std::map loader         %6.3f\n",
              ratio("BM_Load_zeb_liblex", "BM_Load_std_map"));
  std::printf("  load_lexicon / SymbolTable::ReadText   %6.3f\n",
              ratio("BM_Load_zeb_liblex", "BM_Load_SymbolTable"));
  std::printf("  word2code / std::map::find             %6.3f\n",
              ratio("BM_WordToCode_zeb_liblex", "BM_WordToCode_std_map"));
  std::printf("  word2code / SymbolTable::Find(string)  %6.3f\n",
              ratio("BM_WordToCode_zeb_liblex", "BM_WordToCode_SymbolTable"));
  std::printf("  code2word / SymbolTable::Find(int64)   %6.3f\n",
              ratio("BM_CodeToWord_zeb_liblex", "BM_CodeToWord_SymbolTable"));
  std::printf("Memory per entry (bytes): heap in use after load / peak RSS rise during load\n");
  std::printf("  zeb_liblex        %7.1f / %7.1f\n", mem_lex.live_bytes / kWords, mem_lex.peak_bytes / kWords);
  std::printf("  std::map          %7.1f / %7.1f\n", mem_map.live_bytes / kWords, mem_map.peak_bytes / kWords);
  std::printf("  fst::SymbolTable  %7.1f / %7.1f\n", mem_sym.live_bytes / kWords, mem_sym.peak_bytes / kWords);
  return 0;
}

// The runner quiro_slu: its pieces in process, and whole runs of the program
// linked with a test engine that writes what it receives.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runner.h"

namespace {

using quiro::read_words;

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string shell_quote(const std::string &text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

// Runs a program with args and input on stdin; collects status and output.
RunResult run(const std::string &program, const std::vector<std::string> &args,
        const std::string &input) {
  // A folder of this test process's own: ctest runs tests side by side.
  mkdir(SCRATCH_DIR, 0755);
  const std::string dir = SCRATCH_DIR "/" + std::to_string(getpid());
  mkdir(dir.c_str(), 0755);
  std::ofstream(dir + "/in", std::ios::binary) << input;
  std::string cmd = shell_quote(program);
  for (const std::string &a : args) cmd += " " + shell_quote(a);
  cmd += " < " + dir + "/in > " + dir + "/out 2> " + dir + "/err";
  const int status = std::system(cmd.c_str());
  return {WEXITSTATUS(status), read_file(dir + "/out"), read_file(dir + "/err")};
}

std::vector<std::string> words_of(const std::string &text) {
  std::FILE *f = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
  std::vector<std::string> words;
  read_words(f, words);
  std::fclose(f);
  return words;
}

// A text of n words "w0 w1 ..." over lines of ten words.
std::string many_words(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "w" + std::to_string(i) + (i % 10 == 9 ? "\n" : " ");
  return text;
}

TEST(ReadWords, SplitsEveryLineAtBlanksTabsAndLineEnds) {
  EXPECT_EQ(words_of("a b\n\nc\n"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(words_of(" \t\r\n"), std::vector<std::string>{});
  EXPECT_EQ(words_of("x\ty\r\n  z"), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(words_of(""), std::vector<std::string>{});
}

TEST(ReadWords, LineLongerThanTheBufferIsReadInParts) {
  // 79,999 bytes fill the first part, so the word across it becomes two.
  const std::string first(79998, 'a');
  EXPECT_EQ(words_of(first + "bc\n"), (std::vector<std::string>{first + "b", "c"}));
}

TEST(ReadWords, HoldsAtMostMaxFieldMinusOneWords) {
  EXPECT_EQ(words_of(many_words(quiro::MAX_FIELD - 1)).size(), 59999u);
  EXPECT_EXIT(words_of(many_words(quiro::MAX_FIELD)), testing::ExitedWithCode(1),
              "^ERREUR : cste MAX_FIELD too small \n$");
}

// ---- Whole runs with the test engine.

struct Case {
  const char *name;
  std::vector<std::string> args;
  std::string input;
  int status;
  std::string out;
  std::string err;
};

const std::string kSyntax = std::string("Syntax: ") + TEST_RUNNER +
                            " [-h] -word <file> -action <file> -fstmodel <file> -fstclean "
                            "<file> [-prevn <int>][-prevword <string>]\n";

std::string calls(const std::string &files, const std::string &run_line,
                  const std::string &words) {
  return "init_slu " + files + "\nlexicon 0 of 1\nrun_slu lexicon=0 " + run_line + "\n" +
         words + "free_slu\n";
}

TEST(RunnerProgram, CommandLineAndWords) {
  const std::string files = "[w] [a] [m] [c]";
  const Case cases[] = {
      {"defaults", {"-fstclean", "c", "-word", "w", "-fstmodel", "m", "-action", "a"},
       "a b\n\nc\n", 0,
       calls(files, "nb=3 prevn=0 prevword=(null)", "word 0 [a]\nword 1 [b]\nword 2 [c]\n"),
       "3 words read from stdin\n"},
      {"prevn and prevword",
       {"-prevn", "3", "-word", "w", "-action", "a", "-prevword", "x y", "-fstmodel", "m",
        "-fstclean", "c"},
       "hello\n", 0, calls(files, "nb=1 prevn=3 prevword=[x y]", "word 0 [hello]\n"),
       "1 words read from stdin\n"},
      {"last value wins, values may look like options",
       {"-word", "w1", "-word", "-h", "-action", "a", "-fstmodel", "m", "-fstclean", "c",
        "-prevn", "-5", "-prevn", "12abc"},
       "", 0, calls("[-h] [a] [m] [c]", "nb=0 prevn=12 prevword=(null)", ""),
       "0 words read from stdin\n"},
      {"blank lines only", {"-word", "w", "-action", "a", "-fstmodel", "m", "-fstclean", "c"},
       " \t\r\n\n", 0, calls(files, "nb=0 prevn=0 prevword=(null)", ""),
       "0 words read from stdin\n"},
      {"no argument", {}, "", 1, "", "ERREUR : bad syntax, check '-h' \n"},
      {"missing action file", {"-fstmodel", "m", "-fstclean", "c", "-word", "-action"}, "", 1,
       "", "ERREUR : bad syntax, check '-h' \n"},
      {"help", {"-h"}, "", 0, "", kSyntax},
      {"help after options", {"-word", "w", "-h", "-bad"}, "", 0, "", kSyntax},
      {"unknown option before help", {"-x", "-h"}, "", 1, "", "ERREUR : unknown option: -x\n"},
      {"bad prevn", {"-prevn", "abc", "-h"}, "", 1, "", "ERREUR : bad value: abc\n"},
      {"prevn without value", {"-word", "w", "-prevn"}, "", 1, "",
       "ERREUR : must have a value after argument; -prevn\n"},
      {"prevword without value", {"-prevword"}, "", 1, "",
       "ERREUR : must have a value after argument; -prevword\n"},
      {"word without value", {"-action", "a", "-word"}, "", 1, "",
       "ERREUR : must have a value after argument; -word\n"},
  };
  for (const Case &c : cases) {
    const RunResult r = run(TEST_RUNNER, c.args, c.input);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

TEST(RunnerProgram, WordCapacity) {
  const std::vector<std::string> args = {"-word", "w", "-action", "a",
                                         "-fstmodel", "m", "-fstclean", "c"};
  const RunResult full = run(TEST_RUNNER, args, many_words(59999));
  EXPECT_EQ(full.status, 0);
  EXPECT_EQ(full.err, "59999 words read from stdin\n");
  EXPECT_EQ(full.out, calls("[w] [a] [m] [c]", "nb=59999 prevn=0 prevword=(null)",
                            "word 0 [w0]\nword 1 [w1]\nword 59997 [w59997]\n"
                            "word 59998 [w59998]\n"));
  // The 60,000th word stops the run after init_slu, before the count report.
  const RunResult over = run(TEST_RUNNER, args, many_words(60000));
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.out, "init_slu [w] [a] [m] [c]\nlexicon 0 of 1\n");
  EXPECT_EQ(over.err, "ERREUR : cste MAX_FIELD too small \n");
}

// quiro_slu exports every lexicon operation and global, and nothing of its
// own (main included).
TEST(RunnerProgram, ExportsExactlyTheLexiconLibrary) {
  std::set<std::string> wanted;
  std::ifstream list(EXPORT_LIST);
  std::string line;
  const std::regex symbol_line(R"(^\s*([A-Za-z_][A-Za-z0-9_]*);\s*$)");
  while (std::getline(list, line)) {
    std::smatch m;
    if (std::regex_match(line, m, symbol_line)) wanted.insert(m[1]);
  }
  ASSERT_EQ(wanted.size(), 42u);

  for (const char *program : {REAL_RUNNER, TEST_RUNNER}) {
    const std::string cmd = std::string("nm -D --defined-only ") + program +
                            " | awk '{print $(NF-1), $NF}' > " SCRATCH_DIR "/nm";
    mkdir(SCRATCH_DIR, 0755);
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::set<std::string> exported;
    std::istringstream symbols(read_file(SCRATCH_DIR "/nm"));
    for (std::string type, name; symbols >> type >> name;) {
      name = name.substr(0, name.find('@'));
      exported.insert(name);
      // Besides the list, only what the linker adds on its own: the C
      // library's streams, weak C++ template code that the engine library
      // also holds (one copy must serve both), and the sanitizers' runtime.
      const bool weak = type == "W" || type == "V" || type == "u";
      const bool runtime = name.rfind("__asan", 0) == 0 || name.rfind("__ubsan", 0) == 0 ||
                           name.rfind("__sanitizer", 0) == 0;
      EXPECT_TRUE(wanted.count(name) || name == "stdin" || name == "stdout" ||
                  name == "stderr" || weak || runtime)
          << program << " exports " << type << " " << name;
    }
    for (const std::string &name : wanted) EXPECT_TRUE(exported.count(name)) << name;
    EXPECT_FALSE(exported.count("main")) << program;
  }
}

}  // namespace

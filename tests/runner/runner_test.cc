// The runner quiro_slu: its pieces in process, and whole runs of the program
// linked with a test engine that writes what it receives.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runner.h"
#include "test_support.h"

namespace {

using test_support::RunResult;
using test_support::ScratchDir;

// Runs a program with args and input on stdin in a scratch folder.
RunResult run(const std::string &program, const std::vector<std::string> &args,
              const std::string &input) {
  ScratchDir dir;
  return test_support::run_program(program, args, dir.path().string(), input);
}

// The words read_words finds in text, or its failure message and detail.
struct Read {
  std::vector<std::string> words;
  std::string failure;
};

Read read_text(const std::string &text) {
  Read read;
  slu::internal::Failure failure;
  // fmemopen refuses an empty buffer: an empty input is an empty file.
  std::FILE *in = text.empty() ? std::tmpfile()
                               : fmemopen(const_cast<char *>(text.data()), text.size(), "r");
  if (!slu::internal::runner::read_words(in, &read.words, &failure)) {
    read.failure = failure.message + "|" + failure.detail;
  }
  std::fclose(in);
  return read;
}

// A text of n words "w0 w1 ..." over lines of ten words.
std::string many_words(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "w" + std::to_string(i) + (i % 10 == 9 ? "\n" : " ");
  return text;
}

TEST(ReadWords, SplitsEveryLineAtBlanksTabsAndLineEnds) {
  // 79,999 bytes fill the first part of a long line, so the word across the
  // end of that part becomes two.
  const std::string long_word(79998, 'a');
  const struct {
    std::string input;
    std::vector<std::string> words;
  } cases[] = {
      {"a b\n\nc\n", {"a", "b", "c"}},
      {" \t\r\n", {}},
      {"x\ty\r\n  z", {"x", "y", "z"}},
      {"", {}},
      {long_word + "bc\n", {long_word + "b", "c"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.input.substr(0, 20));
    const Read read = read_text(c.input);
    EXPECT_EQ(read.failure, "");
    EXPECT_EQ(read.words, c.words);
  }
}

TEST(ReadWords, HoldsAtMostMaxFieldMinusOneWords) {
  const Read full = read_text(many_words(slu::internal::runner::MAX_FIELD - 1));
  EXPECT_EQ(full.failure, "");
  EXPECT_EQ(full.words.size(), 59999u);
  const Read over = read_text(many_words(slu::internal::runner::MAX_FIELD));
  EXPECT_EQ(over.failure, "cste MAX_FIELD too small|");
}

// A parent may make standard input non-blocking: a read with nothing there
// yet is waited for, not taken for a read error, also in the middle of a
// word.
TEST(ReadWords, NonBlockingInputIsWaitedFor) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK), 0);
  ASSERT_EQ(write(fds[1], "hello wor", 9), 9);
  // The rest comes once the reader has taken all there was.
  std::thread writer([&fds] {
    int waiting = 1;
    while (ioctl(fds[0], FIONREAD, &waiting) == 0 && waiting > 0) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(write(fds[1], "ld a\nb\n", 7), 7);
    close(fds[1]);
  });
  std::FILE *in = fdopen(fds[0], "r");
  ASSERT_NE(in, nullptr);
  std::vector<std::string> words;
  slu::internal::Failure failure;
  EXPECT_TRUE(slu::internal::runner::read_words(in, &words, &failure))
      << failure.message << " " << failure.detail;
  writer.join();
  std::fclose(in);
  EXPECT_EQ(words, (std::vector<std::string>{"hello", "world", "a", "b"}));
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

// The names and nm types of the symbols that `nm_args` lists, without
// symbol versions.
std::vector<std::pair<std::string, std::string>> symbols(
    const std::vector<std::string> &nm_args) {
  const RunResult nm = run("nm", nm_args, "");
  EXPECT_EQ(nm.status, 0) << nm.err;
  std::vector<std::pair<std::string, std::string>> found;
  std::istringstream lines(nm.out);
  for (std::string line; std::getline(lines, line);) {
    // POSIX format: name, type, value, size; an archive member's header
    // line has the name only.
    std::istringstream fields(line);
    std::string name, type;
    if (fields >> name >> type) found.emplace_back(name.substr(0, name.find('@')), type);
  }
  return found;
}

// quiro_slu exports every lexicon operation and global and the error
// reporter (the symbols of the list, which are every C symbol the lexicon
// library and the reporter define), and nothing of its own (main included).
TEST(RunnerProgram, ExportsExactlyTheLexiconLibraryAndTheReporter) {
  std::set<std::string> wanted;
  std::ifstream list(EXPORT_LIST);
  std::string line;
  const std::regex symbol_line(R"(^\s*([A-Za-z_][A-Za-z0-9_]*);\s*$)");
  while (std::getline(list, line)) {
    std::smatch m;
    if (std::regex_match(line, m, symbol_line)) wanted.insert(m[1]);
  }

  // The libraries' own definitions: C names, neither weak (C++ template
  // code) nor mangled, nor reserved to the implementation (what a
  // sanitizer adds, such as __odr_asan.<name>).
  std::set<std::string> defined;
  for (const char *library : {LEXICON_LIBRARY, REPORTER_LIBRARY}) {
    for (const auto &[name, type] : symbols({"--defined-only", "--extern-only", "-P", library})) {
      const bool weak = type == "W" || type == "V" || type == "w" || type == "v";
      if (!weak && name.rfind("_Z", 0) != 0 && name.rfind("__", 0) != 0) defined.insert(name);
    }
  }
  EXPECT_EQ(wanted, defined);

  for (const char *program : {REAL_RUNNER, TEST_RUNNER}) {
    std::set<std::string> exported;
    for (const auto &[name, type] : symbols({"-D", "--defined-only", "-P", program})) {
      exported.insert(name);
      // Besides the list, only what the linker adds on its own: the C
      // library's streams, weak C++ template code that a library linked with
      // it (OpenFst's) also holds (one copy must serve both), and the
      // sanitizers' runtime.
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

// The program slu_understand itself: against quiro_slu on every example
// utterance, as a co-process, and on bad input. (Its pieces are tested in
// process by the other files of this folder, one per piece.)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "grammar_files.h"
#include "input_lines.h"
#include "test_support.h"
#include "understand_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::read_file;
using test_support::run_program;
using test_support::RunResult;
using test_support::lines_of;
using test_support::ScratchDir;
using test_support::write_file;
using understand_test::model_prefix;
using understand_test::operator+;
using understand_test::utterances_of;

// The four model options of the grammar compiled under prefix, as quiro_slu
// takes them.
std::vector<std::string> prefix_args(const std::string &prefix) {
  const slu::ModelFiles files = slu::ModelFiles::from_prefix(prefix);
  return {"-word", files.word, "-action", files.action, "-fstmodel", files.model,
          "-fstclean", files.clean};
}

// The same for a grammar of the test models.
std::vector<std::string> model_args(const std::string &name) {
  return prefix_args(model_prefix(name));
}

RunResult understand(const std::string &model, const std::vector<std::string> &options,
                     const std::string &input, const std::string &dir) {
  return run_program(SLU_UNDERSTAND, model_args(model) + options, dir, input);
}

// quiro_slu's output for an analysis list given as slu_understand's JSON.
std::string as_quiro_output(const json &object) {
  char line[128];
  std::string out;
  const json &analyses = object.at("analyses");
  if (analyses.empty()) out = "# no analysis\n";
  for (std::size_t i = 0; i < analyses.size(); ++i) {
    std::snprintf(line, sizeof line, "# analysis %zu cost %g\n", i + 1,
                  static_cast<double>(analyses[i].at("cost").get<float>()));
    out += line;
    for (const json &action : analyses[i].at("actions")) {
      std::string words;
      for (const json &w : action.at("words")) words += (words.empty() ? "" : " ") + w.get<std::string>();
      out += action.at("action").get<std::string>() + "\t" + words + "\n";
    }
  }
  if (object.value("budget_reached", false)) {
    std::snprintf(line, sizeof line, "# %zu of %d analyses: search budget reached\n",
                  analyses.size(), object.at("asked").get<int>());
    out += line;
  }
  return out;
}

struct Variant {
  std::string name;
  std::vector<std::string> quiro_options, options;
};

// slu_understand gives, for every line, the analyses that quiro_slu prints
// for that line alone: costs, actions, words, order and budget line (the
// model: a grammar of the test models, or any compiled under a prefix).
void expect_quiro_analyses(const std::string &model, const std::vector<std::string> &utterances,
                           const Variant &variant) {
  ScratchDir dir;
  std::string input;
  for (const std::string &u : utterances) input += u + "\n";
  const std::vector<std::string> files =
      model.find('/') == std::string::npos ? model_args(model) : prefix_args(model);
  const RunResult all = run_program(SLU_UNDERSTAND, files + variant.options, dir.path(), input);
  ASSERT_EQ(all.status, 0) << all.err;
  const std::vector<std::string> answers = lines_of(all.out);
  ASSERT_EQ(answers.size(), utterances.size());
  for (std::size_t i = 0; i < utterances.size(); ++i) {
    const json object = json::parse(answers[i]);
    EXPECT_EQ(object.at("line").get<long>(), static_cast<long>(i) + 1);
    EXPECT_EQ(object.at("text").get<std::string>(), utterances[i]);
    const RunResult quiro = run_program(QUIRO_SLU, files + variant.quiro_options,
                                        dir.path(), utterances[i] + "\n");
    ASSERT_EQ(quiro.status, 0) << quiro.err;
    EXPECT_EQ(as_quiro_output(object), quiro.out)
        << model << ", " << variant.name << ": " << utterances[i];
  }
}

// Each grammar with an utterances file: the engine test fixture and the
// examples.
std::vector<std::pair<std::string, std::string>> utterance_files() {
  std::vector<std::pair<std::string, std::string>> files = {
      {"two_sections", std::string(ENGINE_FIXTURE_DIR) + "/two_sections.utterances"}};
  for (const auto &entry : fs::directory_iterator(EXAMPLES_DIR)) {
    if (entry.path().extension() == ".utterances")
      files.emplace_back(entry.path().stem().string(), entry.path().string());
  }
  return files;
}

TEST(AgainstQuiroSlu, EveryExampleUtteranceAlsoWithNbestAndContext) {
  for (const auto &[model, path] : utterance_files()) {
    const std::vector<std::string> utterances = utterances_of(path);
    ASSERT_FALSE(utterances.empty()) << path;
    const std::string context = utterances.front();
    const Variant variants[] = {
        {"best", {}, {}},
        {"3 best", {"-prevn", "3"}, {"--nbest", "3", "--jobs", "3"}},
        {"context", {"-prevword", context}, {"--context", context}},
        {"7 best, context", {"-prevn", "7", "-prevword", context},
         {"--context", context, "--nbest", "7", "--jobs", "1"}},
    };
    for (const Variant &v : variants) expect_quiro_analyses(model, utterances, v);
  }
}

TEST(AgainstQuiroSlu, ASearchStoppedByItsBudget) {
  std::string order;
  for (int i = 0; i < 50; ++i) order += "a margherita and a lemonade ";
  expect_quiro_analyses("pizzeria", {order}, {"1000 best", {"-prevn", "1000"}, {"--nbest", "1000"}});
  ScratchDir dir;
  const RunResult r = understand("pizzeria", {"--nbest", "1000"}, order, dir.path());
  EXPECT_TRUE(json::parse(r.out).at("budget_reached").get<bool>());
}

// When several lines of the action table share a code, the text given for
// the code is the one quiro_slu prints.
TEST(AgainstQuiroSlu, ActionTextsOfASharedCode) {
  ScratchDir dir;
  const std::string prefix = dir / "shared";
  for (const char *suffix :
       {slu::kWordTableSuffix, slu::kActionTableSuffix, slu::kModelSuffix, slu::kCleanModelSuffix})
    fs::copy_file(model_prefix("pizzeria") + suffix, prefix + suffix);
  std::string more;
  for (int code = 2; code < 20; ++code) {
    for (const char *text : {"zzz", "aaa", "mmm"})
      more += text + std::to_string(code % 7) + " " + std::to_string(code) + "\n";
  }
  const std::string actions = prefix + slu::kActionTableSuffix;
  write_file(actions, read_file(actions) + more);
  const std::vector<std::string> utterances =
      utterances_of(std::string(EXAMPLES_DIR) + "/pizzeria.utterances");
  expect_quiro_analyses(prefix, utterances, {"shared codes", {"-prevn", "3"}, {"--nbest", "3"}});
}

// ---- The program: regression mode, errors, streaming ------------------------------

TEST(Program, ExpectReportsEachFailureASummaryAndItsStatus) {
  ScratchDir dir;
  write_file(dir / "u.txt",
             "# pizzeria\n"
             "hello\tchange_section(1,\"greet\",\"hello\")\n"
             "\n"
             "hello a margherita\taction(1,1,0,\"pizza\",\"a_margherita\")\n"
             "what time is it\n"
             "by card\tnot_this_one\n");
  RunResult r = understand("pizzeria", {"--expect", "u.txt"}, "", dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "u.txt:6: by card\n"
            "  expected: not_this_one\n"
            "  got:      action(2,1,8,\"card\",\"by_card\")\n"
            "3 passed, 1 failed\n");
  EXPECT_EQ(r.err, "");
  r = understand("pizzeria", {"--expect", "u.txt", "--exact"}, "", dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.substr(r.out.rfind("  got:")), "  got:      action(2,1,8,\"card\",\"by_card\")\n2 passed, 2 failed\n");
  write_file(dir / "u.txt", "hello\tchange_section(1,\"greet\",\"hello\")\n");
  r = understand("pizzeria", {"--expect", "u.txt", "--exact", "--jobs", "1"}, "", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1 passed, 0 failed\n");
}

TEST(Program, NormalizeMeetsEnglishAndFrenchTranscriptsAndWarnsOnce) {
  ScratchDir dir;
  const std::string utterances = std::string(FIXTURE_DIR) + "/normalize.utterances";
  RunResult r = understand("normalize", {"--normalize", "--exact", "--expect", utterances}, "",
                           dir.path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "7 passed, 0 failed\n");
  EXPECT_EQ(r.err, "slu_understand: warning: the words \"Bonjour\" and \"bonjour\" of " +
                       model_prefix("normalize") +
                       "_dico_word.txt both normalise to \"bonjour\": the first is kept\n");
  r = understand("normalize", {"--exact", "--expect", utterances}, "", dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("2 passed, 5 failed"), std::string::npos);
}

TEST(Program, FatalErrorsNameTheFileAndEndWithStatusOne) {
  ScratchDir dir;
  fs::create_directory(dir / "folder");
  std::vector<std::string> missing_model = model_args("pizzeria");
  missing_model[5] = dir / "missing.fst";
  const struct {
    std::vector<std::string> args;
    std::string input, err;
  } cases[] = {
      {missing_model, "hello\n", "ERREUR : can't open: " + (dir / "missing.fst") + "\n"},
      {model_args("pizzeria") + std::vector<std::string>{"in.txt"}, "", "ERREUR : can't open: in.txt\n"},
      {model_args("pizzeria") + std::vector<std::string>{"--expect", "u.txt"}, "",
       "ERREUR : can't open: u.txt\n"},
      {model_args("pizzeria") + std::vector<std::string>{"folder"}, "",
       "ERREUR : can't read: folder\n"},
      {{"--jobs", "2"}, "", "ERREUR : --word is required (see --help)\n"},
  };
  for (const auto &c : cases) {
    const RunResult r = run_program(SLU_UNDERSTAND, c.args, dir.path(), c.input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  // Through the shell: stdin a folder, stdout a full device.
  const struct {
    std::string redirect, err;
  } shell_cases[] = {
      {"< folder", "ERREUR : can't read: stdin\n"},
      {"<<< hello > /dev/full", "ERREUR : can't write in: stdout\n"},
  };
  for (const auto &c : shell_cases) {
    const RunResult r = run_program(
        "bash",
        std::vector<std::string>{"-c", "exec \"$0\" \"$@\" " + c.redirect, SLU_UNDERSTAND} +
            model_args("pizzeria"),
        dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
  const RunResult help = run_program(SLU_UNDERSTAND, {"-h"}, dir.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Example"), std::string::npos);
}

TEST(Program, ALineTooLongOrWithTooManyWordsIsAnErrorAndTheRunGoesOn) {
  ScratchDir dir;
  std::string words;
  for (int i = 0; i < 60000; ++i) words += "hello ";
  std::string input = std::string(slu::kMaxLineBytes + 1, 'a') + "\n" + words + "\nhello\n";
  const RunResult r = understand("pizzeria", {}, input, dir.path());
  EXPECT_EQ(r.status, 0);
  const std::vector<std::string> answers = lines_of(r.out);
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0], "{\"line\":1,\"analyses\":[],\"error\":\"line longer than 1048576 bytes\"}");
  const json too_many = json::parse(answers[1]);
  EXPECT_EQ(too_many.at("error"), "more than 59999 words");
  EXPECT_TRUE(too_many.at("analyses").empty());
  EXPECT_EQ(json::parse(answers[2]).at("analyses").size(), 1u);
}

// Without a terminal there is no progress line; on a terminal there is one
// when the input is a file, and none when it is a pipe.
TEST(Program, AProgressLineOnlyOnATerminalForAFile) {
  ScratchDir dir;
  std::string input;
  for (int i = 0; i < 3000; ++i) input += "hello a margherita\n";
  write_file(dir / "in.txt", input);
  const RunResult plain = understand("pizzeria", {"in.txt"}, "", dir.path());
  EXPECT_EQ(plain.err, "");
  if (system("script -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) for a terminal";
  std::string command = "exec " + std::string(SLU_UNDERSTAND);
  for (const std::string &a : model_args("pizzeria")) command += " " + a;
  const RunResult on_file = run_program("script", {"-qec", command + " in.txt > out1", "/dev/null"}, dir.path());
  EXPECT_NE(on_file.out.find("3000 utterances, "), std::string::npos) << on_file.out;
  const RunResult on_pipe =
      run_program("script", {"-qec", "cat in.txt | " + command + " > out2", "/dev/null"}, dir.path());
  EXPECT_EQ(on_pipe.out.find("utterances"), std::string::npos) << on_pipe.out;
  EXPECT_EQ(read_file(dir / "out1"), read_file(dir / "out2"));
}

// A dialogue system's use: one process kept open, one utterance written,
// its answer read before the next is written.
class CoProcess {
 public:
  explicit CoProcess(const std::vector<std::string> &args) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) ADD_FAILURE() << "pipe";
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      std::vector<char *> argv;
      for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~CoProcess() {
    if (to_ >= 0) close(to_);
    close(from_);
    int status;
    waitpid(pid_, &status, 0);
  }

  void write_line(const std::string &line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(to_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // The next line of output; empty after 30 s without one.
  std::string read_line() {
    std::string line;
    char c;
    pollfd p{from_, POLLIN, 0};
    while (poll(&p, 1, 30000) == 1 && read(from_, &c, 1) == 1) {
      if (c == '\n') return line;
      line += c;
    }
    return "";
  }

  // Closes the input; the exit status.
  int finish() {
    close(to_);
    to_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
};

TEST(Program, EachAnswerComesAsSoonAsItsLineIsWritten) {
  const std::vector<std::string> lines = {"hello", "", "a pepperoni pizza", "zz", "goodbye"};
  for (const char *jobs : {"1", "4"}) {
    CoProcess slu(std::vector<std::string>{SLU_UNDERSTAND, "--jobs", jobs} + model_args("pizzeria"));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      slu.write_line(lines[i]);
      const std::string answer = slu.read_line();
      ASSERT_FALSE(answer.empty()) << "no answer to line " << i + 1 << " with --jobs " << jobs;
      const json object = json::parse(answer);
      EXPECT_EQ(object.at("line").get<std::size_t>(), i + 1);
      EXPECT_EQ(object.at("text").get<std::string>(), lines[i]);
    }
    EXPECT_EQ(slu.finish(), 0);
  }
}

TEST(Program, AnyNumberOfJobsWritesWhatOneJobWrites) {
  ScratchDir dir;
  std::vector<std::string> utterances = utterances_of(std::string(EXAMPLES_DIR) + "/pizzeria.utterances");
  utterances.push_back("");
  utterances.push_back("hello zz yy a margherita zz");
  std::string input;
  for (int i = 0; i < 3000; ++i) input += utterances[i * 7 % utterances.size()] + "\n";
  write_file(dir / "in.txt", input);
  const RunResult one = understand("pizzeria", {"--jobs", "1", "--nbest", "2", "in.txt"}, "", dir.path());
  ASSERT_EQ(one.status, 0);
  EXPECT_EQ(lines_of(one.out).size(), 3000u);
  for (const char *jobs : {"2", "5"}) {
    EXPECT_EQ(understand("pizzeria", {"--jobs", jobs, "--nbest", "2", "in.txt"}, "", dir.path()).out,
              one.out);
    EXPECT_EQ(understand("pizzeria", {"--jobs", jobs, "--nbest", "2"}, input, dir.path()).out, one.out);
  }
}

}  // namespace

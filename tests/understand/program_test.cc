// The program slu_understand itself: against quiro_slu on every example
// utterance, as a co-process, and on bad input. (Its pieces are tested in
// process by the other files of this folder, one per piece.)
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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

// ---- The program against quiro_slu ------------------------------------------------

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

// quiro_slu's output with the slot lines of pattern keywords folded as
// slu_understand folds them: a slot's words join the action before it, and a
// slot before any action of its analysis is left out.
std::string slots_folded(const std::string &quiro_out) {
  std::string out;
  bool action_before = false;
  for (const std::string &line : lines_of(quiro_out)) {
    const bool slot_line = line.rfind("slot(", 0) == 0 || line.rfind("end_slot(", 0) == 0;
    if (!slot_line) {
      out += line + "\n";
      action_before = line.rfind("# ", 0) != 0;
      continue;
    }
    const std::string words = line.substr(line.find('\t') + 1);
    if (!action_before || words.empty()) continue;
    out.pop_back();  // the previous action's line end
    if (out.back() != '\t') out += ' ';
    out += words + "\n";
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
    EXPECT_EQ(as_quiro_output(object), slots_folded(quiro.out))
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

// 300 times "yes please" on thirty sections that share it: the work budget
// would let 1,000 analyses of 900 actions and words each through. The
// answer stays within the size of one answer, both programs say that the
// search stopped, and the run goes on with the next line.
TEST(AgainstQuiroSlu, OneAnswerStaysWithinItsSize) {
  std::string yes;
  for (int i = 0; i < 300; ++i) yes += "yes please ";
  expect_quiro_analyses("shared_keyword", {yes}, {"1000 best", {"-prevn", "1000"}, {"--nbest", "1000"}});
  ScratchDir dir;
  const RunResult r = understand("shared_keyword", {"--nbest", "1000"}, yes + "\nyes please\n", dir.path());
  ASSERT_EQ(r.status, 0);
  const std::vector<std::string> answers = lines_of(r.out);
  ASSERT_EQ(answers.size(), 2u);
  const json first = json::parse(answers[0]);
  EXPECT_TRUE(first.at("budget_reached").get<bool>());
  EXPECT_GT(first.at("analyses").size(), 1u);
  long size = 0;  // actions, and the words of each
  for (const json &analysis : first.at("analyses")) {
    for (const json &action : analysis.at("actions"))
      size += 1 + static_cast<long>(action.at("words").size());
  }
  EXPECT_LE(size, slu::kMaxAnswerSize);
  const json second = json::parse(answers[1]);
  EXPECT_FALSE(second.at("analyses").empty());
  EXPECT_FALSE(second.contains("budget_reached"));
}

// When several lines of the action table share a code, the text given for
// the code is the one quiro_slu prints (action_table.h), whatever the
// lines around it.
TEST(AgainstQuiroSlu, ActionTextsOfASharedCode) {
  std::string shared;
  for (int code = 2; code < 20; ++code) {
    for (const char *text : {"zzz", "aaa", "mmm"})
      shared += text + std::to_string(code % 7) + " " + std::to_string(code) + "\n";
  }
  const struct {
    const char *name;
    std::string lines;  // appended to the grammar's action table
  } tables[] = {
      {"texts sharing the grammar's codes", shared},
      {"lines without a code, numbered after the previous one", "x 3\nnumbered_a\nnumbered_b\n"},
      {"a repeated text keeps its first code",
       "action(1,1,1,\"drink\",\"a_lemonade\") 4\nchange_section(1,\"greet\",\"hello\") 7\n"},
      {"blanks in a text, carriage returns, a negative code",
       "take my order 6\r\nneg -3\ncr 18\r\n"},
  };
  const std::vector<std::string> utterances =
      utterances_of(std::string(EXAMPLES_DIR) + "/pizzeria.utterances");
  for (const auto &table : tables) {
    SCOPED_TRACE(table.name);
    ScratchDir dir;
    const std::string prefix = dir / "shared";
    for (const char *suffix : {slu::internal::kWordTableSuffix, slu::internal::kActionTableSuffix,
                               slu::internal::kModelSuffix, slu::internal::kCleanModelSuffix})
      fs::copy_file(model_prefix("pizzeria") + suffix, prefix + suffix);
    const std::string actions = prefix + slu::internal::kActionTableSuffix;
    write_file(actions, read_file(actions) + table.lines);
    // The table is no longer the one the model carries: the model's copy of
    // it goes, as in a model built before models carried their tables.
    const std::string model = prefix + slu::internal::kModelSuffix;
    ASSERT_EQ(run_program("fstsymbols", {"--clear_osymbols", model, model}, dir.path()).status, 0);
    expect_quiro_analyses(prefix, utterances, {table.name, {"-prevn", "3"}, {"--nbest", "3"}});
  }
}

// ---- The program: regression mode, errors, streaming ------------------------------

TEST(Program, ExpectReportsEachFailureASummaryAndItsStatus) {
  ScratchDir dir;
  write_file(dir / "u.txt",
             "# pizzeria\n"
             "hello\tchange_section(1,\"greet\",\"hello\")\n"
             "\n"
             "hello a margherita\t"
             "action(1,1,0,\"pizza\",\"a_(margherita_|_pepperoni_pizza_|_four_cheese_pizza)\")\n"
             "what time is it\t(nothing)\n"
             "by card\tnot_this_one\n");
  RunResult r = understand("pizzeria", {"--expect", "u.txt"}, "", dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "u.txt:6: by card\n"
            "  expected: not_this_one\n"
            "  got:      action(2,1,6,\"card\",\"by_card\")\n"
            "3 passed, 1 failed\n");
  EXPECT_EQ(r.err, "");
  r = understand("pizzeria", {"--expect", "u.txt", "--exact"}, "", dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.substr(r.out.rfind("  got:")),
            "  got:      action(2,1,6,\"card\",\"by_card\")\n2 passed, 2 failed\n");
  write_file(dir / "u.txt", "hello\tchange_section(1,\"greet\",\"hello\")\n");
  r = understand("pizzeria", {"--expect", "u.txt", "--exact", "--jobs", "1"}, "", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1 passed, 0 failed\n");
}

// The examples' utterances name their actions: a keyword inserted first in
// the grammar's first variable sequence (where it changes no other
// keyword's paths) renumbers every keyword after it, and every expectation
// still passes on the model made from that copy (with one command, read by
// its prefix).
TEST(Program, ANameExpectationOutlivesAKeywordInsertedFirst) {
  for (const char *name : {"pizzeria", "coffee_shop", "billet_train"}) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    const std::string examples = EXAMPLES_DIR;
    std::string grammar = test_support::read_file(examples + "/" + name + ".xml");
    const std::size_t first =
        grammar.rfind('\n', grammar.find("<keyword", grammar.find("ordre=\"variable\""))) + 1;
    grammar.insert(first, "<keyword action=\"inserted\">zz inserted words</keyword>\n");
    write_file(dir / "copy.xml", grammar);
    const RunResult made =
        run_program(SLU_MAKE_MODEL, {"--grammar", "copy.xml", "-prefix", "out/copy"}, dir.path());
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string actions = test_support::read_file(dir / "out/copy_dico_action.txt");
    EXPECT_NE(actions.find(",\"inserted\",\"zz_inserted_words\")"), std::string::npos);
    const std::string utterances = examples + "/" + name + ".utterances";
    const RunResult r = run_program(
        SLU_UNDERSTAND, {"--model", "out/copy", "--expect", utterances, "--exact"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, std::to_string(utterances_of(utterances).size()) + " passed, 0 failed\n");
  }
}

// An expectations file whose tabs became blanks, or the grammar given in
// its place, fails on every line rather than passing: a line must expect an
// action or say (nothing). A byte order mark at the start is not part of
// the first line.
TEST(Program, ExpectLinesThatExpectNothingSayIt) {
  ScratchDir dir;
  write_file(dir / "u.txt",
             "\xEF\xBB\xBF# pizzeria\n"
             "what time is it\t(nothing)\n"
             "hello change_section(1,\"greet\",\"hello\")\n"
             "by card\t(nothing)\taction(2,1,6,\"card\",\"by_card\")\n"
             "hello\tchange_section(1,\"greet\",\"hello\")\n");
  const RunResult r = understand("pizzeria", {"--expect", "u.txt"}, "", dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "u.txt:3: hello change_section(1,\"greet\",\"hello\")\n"
            "  error: no expected action (a tab before each, or a tab and (nothing) when none is "
            "expected)\n"
            "u.txt:4: by card\n"
            "  error: (nothing) beside expected actions\n"
            "2 passed, 2 failed\n");
  const RunResult grammar = understand(
      "pizzeria", {"--expect", std::string(EXAMPLES_DIR) + "/pizzeria.xml"}, "", dir.path());
  EXPECT_EQ(grammar.status, 1);
  EXPECT_NE(grammar.out.find("0 passed, 24 failed"), std::string::npos) << grammar.out;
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
      {{"--jobs", "2"}, "",
       "ERREUR : a model is required: --model PREFIX, or --word, --action, --fstmodel and "
       "--fstclean (see --help)\n"},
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
  std::string input =
      std::string(slu::internal::kMaxLineBytes + 1, 'a') + "\n" + words + "\nhello\n";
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
// Its standard input may be made non-blocking, as a parent may do: then
// each read between two lines finds nothing there yet.
class CoProcess {
 public:
  explicit CoProcess(const std::vector<std::string> &args, bool nonblocking_input = false) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) ADD_FAILURE() << "pipe";
    if (nonblocking_input && fcntl(in[0], F_SETFL, fcntl(in[0], F_GETFL) | O_NONBLOCK) != 0)
      ADD_FAILURE() << "O_NONBLOCK";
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
  const struct {
    const char *jobs;
    bool nonblocking;
  } runs[] = {{"1", false}, {"4", false}, {"1", true}, {"4", true}};
  for (const auto &run : runs) {
    CoProcess slu(std::vector<std::string>{SLU_UNDERSTAND, "--jobs", run.jobs} +
                      model_args("pizzeria"),
                  run.nonblocking);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      slu.write_line(lines[i]);
      const std::string answer = slu.read_line();
      ASSERT_FALSE(answer.empty()) << "no answer to line " << i + 1 << " with --jobs " << run.jobs
                                   << (run.nonblocking ? ", non-blocking input" : "");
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

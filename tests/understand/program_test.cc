// The program slu_understand itself: against quiro_slu on every example
// utterance, as a co-process, and on bad input. (Its pieces are tested in
// process by the other files of this folder, one per piece.)
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <thread>

#include <nlohmann/json.hpp>

#include "expect.h"
#include "grammar_files.h"
#include "input_lines.h"
#include "json_output.h"
#include "options.h"
#include "pipeline.h"
#include "progress.h"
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

// ---- Command line ----------------------------------------------------------------

bool parse(std::vector<std::string> args, slu::UnderstandSettings *settings,
           slu::Failure *failure) {
  args.insert(args.begin(), "slu_understand");
  std::vector<const char *> argv;
  for (const std::string &a : args) argv.push_back(a.c_str());
  return slu::parse_understand_settings(static_cast<int>(argv.size()), argv.data(), settings,
                                        failure);
}

TEST(Options, QuiroSluNamesLongNamesAndDefaults) {
  const std::vector<std::string> files = {"-word", "w", "--action", "a", "-fstmodel", "m",
                                          "--fstclean", "c"};
  slu::UnderstandSettings s;
  slu::Failure failure;
  ASSERT_TRUE(parse(files + std::vector<std::string>{"in1", "-", "in2"}, &s, &failure));
  EXPECT_EQ(s.files.word, "w");
  EXPECT_EQ(s.files.action, "a");
  EXPECT_EQ(s.files.model, "m");
  EXPECT_EQ(s.files.clean, "c");
  EXPECT_EQ(s.inputs, (std::vector<std::string>{"in1", "-", "in2"}));
  EXPECT_EQ(s.request.nbest, 1);
  EXPECT_EQ(s.request.context, "");
  EXPECT_EQ(s.jobs, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  EXPECT_FALSE(s.normalize || s.expect || s.exact || s.help);
  EXPECT_EQ(s.first_line, 1);

  ASSERT_TRUE(parse(files + std::vector<std::string>{"--nbest", "5", "--context", "hello a",
                                                     "-word", "w2",
                                                     "--jobs", "3", "--normalize", "--expect",
                                                     "u.txt", "--exact", "--first-line", "101"},
                    &s, &failure));
  EXPECT_EQ(s.request.nbest, 5);
  EXPECT_EQ(s.files.word, "w2");
  EXPECT_EQ(s.request.context, "hello a");
  EXPECT_EQ(s.jobs, 3);
  EXPECT_TRUE(s.normalize && s.exact);
  EXPECT_EQ(s.expect, "u.txt");
  EXPECT_EQ(s.first_line, 101);
  // The model by its prefix.
  for (const char *option : {"--model", "-model"}) {
    ASSERT_TRUE(parse({option, "out/p", "in"}, &s, &failure)) << option;
    EXPECT_EQ(s.files.word, "out/p_dico_word.txt");
    EXPECT_EQ(s.files.action, "out/p_dico_action.txt");
    EXPECT_EQ(s.files.model, "out/p_model.fst");
    EXPECT_EQ(s.files.clean, "out/p_clean.fst");
    EXPECT_EQ(s.inputs, std::vector<std::string>{"in"});
  }

  // Numbers are decimal, leading zeros included (as quiro_slu -prevn
  // reads them), up to the largest of each option.
  ASSERT_TRUE(parse(files + std::vector<std::string>{"--nbest", "010", "--jobs", "+08",
                                                     "--first-line", "0009007199254740992"},
                    &s, &failure))
      << failure.message;
  EXPECT_EQ(s.request.nbest, 10);
  EXPECT_EQ(s.jobs, 8);
  EXPECT_EQ(s.first_line, 9007199254740992);
}

TEST(Options, HelpEndsWithAnExampleAndUsageErrorsAreOneLine) {
  slu::UnderstandSettings s;
  slu::Failure failure;
  ASSERT_TRUE(parse({"--nbest", "2", "--help"}, &s, &failure));  // files missing
  EXPECT_TRUE(s.help);
  const std::vector<std::string> help = lines_of(s.help_text);
  ASSERT_GE(help.size(), 2u);
  EXPECT_EQ(help[help.size() - 1], "  slu_understand --model out/pizzeria utterances.txt");

  const std::vector<std::string> files = {"-word", "w", "-action", "a", "-fstmodel", "m",
                                          "-fstclean", "c"};
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "a model is required: --model PREFIX, or --word, --action, --fstmodel and --fstclean"},
      {{"-word", "w", "-action", "a", "-fstmodel", "m"}, "a model is required"},
      {{"--model", "p", "-fstclean", "c"}, "--model excludes --fstclean"},
      {{"-model"}, "--model: 1 required PREFIX missing"},
      {files + std::vector<std::string>{"--jobs", "0"}, "--jobs: Value 0 not in range 1 to 1024"},
      {files + std::vector<std::string>{"--nbest", "x"}, "--nbest: Value x is not a decimal number"},
      {files + std::vector<std::string>{"--nbest", "0"}, "--nbest: Value 0 not in range 1 to 1000"},
      {files + std::vector<std::string>{"--nbest", "1001"}, "--nbest: Value 1001 not in range 1 to 1000"},
      {files + std::vector<std::string>{"--nbest", "0x10"}, "--nbest: Value 0x10 is not a decimal number"},
      {files + std::vector<std::string>{"--nbest", "5.0"}, "--nbest: Value 5.0 is not a decimal number"},
      {files + std::vector<std::string>{"--nbest", ""}, "--nbest: Value  is not a decimal number"},
      {files + std::vector<std::string>{"--jobs", " 2"}, "--jobs: Value  2 is not a decimal number"},
      {files + std::vector<std::string>{"--first-line", "9007199254740993"},
       "--first-line: Value 9007199254740993 not in range 1 to 9007199254740992"},
      {files + std::vector<std::string>{"--first-line", "9223372036854775806"},
       "--first-line: Value 9223372036854775806 not in range 1 to 9007199254740992"},
      {files + std::vector<std::string>{"--first-line", "99999999999999999999999"},
       "--first-line: Value 99999999999999999999999 not in range 1 to 9007199254740992"},
      {files + std::vector<std::string>{"--first-line", "-1"}, "--first-line: Value -1 not in range 1 to 9007199254740992"},
      {files + std::vector<std::string>{"--exact"}, "--exact requires --expect"},
      {files + std::vector<std::string>{"--expect", "u", "in"}, "FILE excludes --expect"},
      {files + std::vector<std::string>{"-prevn", "3"}, "The following argument was not expected: -prevn"},
  };
  for (const auto &c : cases) {
    EXPECT_FALSE(parse(c.args, &s, &failure));
    EXPECT_EQ(failure.message.substr(0, c.message.size()), c.message) << failure.message;
    EXPECT_EQ(failure.message.find('\n'), std::string::npos);
    EXPECT_EQ(failure.detail, "(see --help)");
  }
}

// ---- Input lines -------------------------------------------------------------------

TEST(InputLines, LinesOfSeveralFilesLineEndsAndTheLengthLimit) {
  ScratchDir dir;
  const std::string limit(slu::kMaxLineBytes, 'x');
  write_file(dir / "a", "one\r\n\ntwo  words\nlast without end");
  write_file(dir / "b", limit + "\n" + limit + "y\nafter\n" + limit + "z");
  write_file(dir / "empty", "");
  write_file(dir / "crlf", limit + "\r\n" + limit + "\ry\r\n" + limit + "\r");
  slu::InputLines reader({dir / "a", dir / "empty", dir / "b", dir / "crlf"});
  EXPECT_EQ(reader.total_bytes(),
            fs::file_size(dir / "a") + fs::file_size(dir / "b") + fs::file_size(dir / "crlf"));
  const struct {
    std::string text;
    bool too_long;
    std::uint64_t bytes;
  } expected[] = {
      {"one", false, 5},
      {"", false, 1},
      {"two  words", false, 11},
      {"last without end", false, 16},
      {limit, false, limit.size() + 1},
      {"", true, limit.size() + 2},
      {"after", false, 6},
      {"", true, limit.size() + 1},
      // The line end, "\r" included, counts against no limit.
      {limit, false, limit.size() + 2},
      {"", true, limit.size() + 4},
      {limit, false, limit.size() + 1},
  };
  slu::InputLine line;
  slu::Failure failure;
  for (const auto &e : expected) {
    ASSERT_TRUE(reader.next(&line, &failure));
    EXPECT_EQ(line.text.size(), e.text.size());
    EXPECT_TRUE(line.text == e.text);
    EXPECT_EQ(line.too_long, e.too_long);
    EXPECT_EQ(line.bytes, e.bytes);
    EXPECT_TRUE(reader.ready());
  }
  EXPECT_FALSE(reader.next(&line, &failure));
  EXPECT_FALSE(reader.failed());
}

// A UTF-8 byte order mark at the start of each file is not part of its
// first line, and counts against no limit; elsewhere it is text.
TEST(InputLines, AByteOrderMarkAtTheStartOfAFileIsLeftOut) {
  ScratchDir dir;
  const std::string bom = "\xEF\xBB\xBF";
  const std::string limit(slu::kMaxLineBytes, 'x');
  write_file(dir / "a", bom + "one\n" + bom + "two\n");
  write_file(dir / "b", bom + "\n");
  write_file(dir / "c", bom + limit + "\n" + bom);
  write_file(dir / "d", bom + limit + "y");
  slu::InputLines reader({dir / "a", dir / "b", dir / "c", dir / "d"});
  const struct {
    std::string text;
    bool too_long;
    std::uint64_t bytes;
  } expected[] = {
      {"one", false, 7},
      {bom + "two", false, 7},
      {"", false, 4},
      {limit, false, limit.size() + 4},
      {bom, false, 3},
      {"", true, limit.size() + 4},
  };
  slu::InputLine line;
  slu::Failure failure;
  for (const auto &e : expected) {
    ASSERT_TRUE(reader.next(&line, &failure));
    EXPECT_EQ(line.text.size(), e.text.size());
    EXPECT_TRUE(line.text == e.text);
    EXPECT_EQ(line.too_long, e.too_long);
    EXPECT_EQ(line.bytes, e.bytes);
  }
  EXPECT_FALSE(reader.next(&line, &failure));
}

TEST(InputLines, FilesThatCantBeOpenedOrRead) {
  ScratchDir dir;
  write_file(dir / "a", "one\n");
  slu::Failure failure;
  EXPECT_FALSE(slu::check_readable({dir / "a", "-", dir / "missing"}, &failure));
  EXPECT_EQ(failure.message, "can't open:");
  EXPECT_EQ(failure.detail, dir / "missing");

  slu::InputLines reader({dir / "a", dir.path().string()});
  EXPECT_EQ(reader.total_bytes(), 0u);  // a folder is not a regular file
  slu::InputLine line;
  ASSERT_TRUE(reader.next(&line, &failure));
  EXPECT_FALSE(reader.next(&line, &failure));
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(failure.message, "can't read:");
  EXPECT_EQ(failure.detail, dir.path().string());
}

// ---- The pipeline -----------------------------------------------------------------

// The numbered lines echoed, through `jobs` threads.
std::string echoed(const std::string &path, int jobs, long first_line, slu::Tally *tally) {
  const slu::LineHandler echo = [](long number, const slu::InputLine &line, std::string *out,
                                   slu::Tally *t) {
    *out += std::to_string(number) + ":" + line.text + "\n";
    ++(line.text.size() % 2 ? t->failed : t->passed);
  };
  slu::InputLines reader({path});
  slu::PipelineSettings settings;
  settings.jobs = jobs;
  settings.first_line = first_line;
  slu::Failure failure;
  return test_support::captured([&](std::FILE *out) {
    EXPECT_TRUE(slu::run_lines(reader, echo, settings, out, tally, &failure));
  });
}

TEST(Pipeline, AnyNumberOfThreadsWritesTheAnswersInInputOrder) {
  ScratchDir dir;
  std::string input, expected;
  long odd = 0;
  for (int i = 0; i < 5000; ++i) {
    const std::string text(static_cast<std::size_t>(i * 7919 % 300), 'a' + i % 26);
    input += text + "\n";
    expected += std::to_string(i + 7) + ":" + text + "\n";
    odd += text.size() % 2;
  }
  write_file(dir / "in", input);
  for (int jobs : {1, 2, 3, 8}) {
    slu::Tally tally;
    EXPECT_EQ(echoed(dir / "in", jobs, 7, &tally), expected) << jobs << " jobs";
    EXPECT_EQ(tally.failed, odd);
    EXPECT_EQ(tally.passed, 5000 - odd);
  }
}

// A batch takes lines while its text is under batch_text_bytes: with many
// analyses asked of each line, fewer lines make a batch.
TEST(Pipeline, ABatchHoldsItsTextBytesGiveOrTakeALine) {
  ScratchDir dir;
  std::string input;
  for (int i = 0; i < 100; ++i) input += std::string(29, 'a') + "\n";
  write_file(dir / "in", input);
  const struct {
    std::size_t text_bytes, lines;  // the limit, the lines of a batch
  } cases[] = {{slu::kBatchTextBytes, 100}, {100, 4}, {30, 2}, {1, 1}};
  for (const auto &c : cases) {
    // The answers so far of the batch, one byte per line: the largest is
    // the lines of the largest batch.
    std::size_t lines = 0;
    const slu::LineHandler handle = [&lines](long, const slu::InputLine &, std::string *out,
                                             slu::Tally *) {
      *out += 'x';
      lines = std::max(lines, out->size());
    };
    slu::InputLines reader({dir / "in"});
    slu::PipelineSettings settings;
    settings.batch_text_bytes = c.text_bytes;
    slu::Tally tally;
    slu::Failure failure;
    EXPECT_EQ(test_support::captured([&](std::FILE *out) {
                EXPECT_TRUE(slu::run_lines(reader, handle, settings, out, &tally, &failure));
              }),
              std::string(100, 'x'));
    EXPECT_EQ(lines, c.lines) << c.text_bytes;
  }
}

// Makes the system refuse every new thread of this process (clone and
// clone3 fail with EAGAIN), as a process or memory limit would.
bool refuse_new_threads() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// No thread can start: the run goes on in the calling thread, with the
// answers of every line in order, and one warning. (In a child process:
// status 0 when all went as expected.)
TEST(Pipeline, ThreadsThatCantStartLeaveTheRunToTheCallingThread) {
  ScratchDir dir;
  std::string input, expected;
  for (int i = 0; i < 3000; ++i) {
    input += std::to_string(i) + "\n";
    expected += std::to_string(i + 1) + ":" + std::to_string(i) + "\n";
  }
  write_file(dir / "in", input);
  const auto run = [&] {
    if (!refuse_new_threads()) _exit(2);
    const slu::LineHandler echo = [](long number, const slu::InputLine &line, std::string *out,
                                     slu::Tally *) {
      *out += std::to_string(number) + ":" + line.text + "\n";
    };
    slu::InputLines reader({dir / "in"});
    slu::PipelineSettings settings;
    settings.jobs = 8;
    int warnings = 0;
    settings.warn = [&warnings](const std::string &warning) {
      std::fprintf(stderr, "%s\n", warning.c_str());
      ++warnings;
    };
    slu::Tally tally;
    slu::Failure failure;
    bool ran = false;
    const std::string out = test_support::captured([&](std::FILE *file) {
      ran = slu::run_lines(reader, echo, settings, file, &tally, &failure);
    });
    _exit(ran && out == expected && warnings == 1 ? 0 : 1);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0),
              "^only 1 of 8 threads could start \\(Resource temporarily unavailable\\): "
              "going on with them\n$");
}

TEST(Pipeline, AnOutputThatCantBeWrittenStopsTheRun) {
  ScratchDir dir;
  write_file(dir / "in", std::string(100000, '\n'));
  for (int jobs : {1, 4}) {
    slu::InputLines reader({dir / "in"});
    slu::PipelineSettings settings;
    settings.jobs = jobs;
    const slu::LineHandler handle = [](long, const slu::InputLine &, std::string *out,
                                       slu::Tally *) { *out += "answer\n"; };
    std::FILE *full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    slu::Tally tally;
    slu::Failure failure;
    EXPECT_FALSE(slu::run_lines(reader, handle, settings, full, &tally, &failure));
    EXPECT_EQ(failure.message, "can't write in:");
    EXPECT_EQ(failure.detail, "stdout");
    std::fclose(full);
  }
}

// ---- --expect, JSON, progress -------------------------------------------------------

slu::Understanding with_actions(const std::vector<std::string> &texts) {
  slu::Understanding u;
  slu::Analysis &a = u.analyses.emplace_back();
  for (const std::string &t : texts) {
    slu::Action &action = a.actions.emplace_back();
    action.text = t;
    action.code = 2;
  }
  return u;
}

TEST(Expect, LinesSubsequencesAndExactActions) {
  slu::Expectation e;
  EXPECT_FALSE(slu::parse_expectation("", &e));
  EXPECT_FALSE(slu::parse_expectation("# a comment\tx", &e));
  ASSERT_TRUE(slu::parse_expectation("a b\tx(1)\t\ty z\t", &e));
  EXPECT_EQ(e.utterance, "a b");
  EXPECT_EQ(e.actions, (std::vector<std::string>{"x(1)", "y z"}));
  ASSERT_TRUE(slu::parse_expectation(" hm ", &e));
  EXPECT_EQ(e.utterance, " hm ");
  EXPECT_TRUE(e.actions.empty());
  // (nothing) alone expects no action; a line that expects none without
  // saying so, or says it beside actions, can't be checked.
  const char *const no_action =
      "no expected action (a tab before each, or a tab and (nothing) when none is expected)";
  const struct {
    std::string line;
    std::vector<std::string> actions;
    bool nothing;
    const char *error;
  } lines[] = {
      {"hm\t(nothing)", {}, true, nullptr},
      {"hm\t\t(nothing)\t", {}, true, nullptr},
      {"hm\tx(1)", {"x(1)"}, false, nullptr},
      {"hm", {}, false, no_action},
      {"hm\t\t", {}, false, no_action},
      {"hm x(1) y(2)", {}, false, no_action},  // tabs that became blanks
      {"hm (nothing)", {}, false, no_action},
      {"hm\t(nothing)\tx(1)", {"(nothing)", "x(1)"}, false, "(nothing) beside expected actions"},
  };
  for (const auto &l : lines) {
    ASSERT_TRUE(slu::parse_expectation(l.line, &e)) << l.line;
    EXPECT_EQ(e.actions, l.actions) << l.line;
    EXPECT_EQ(e.nothing, l.nothing) << l.line;
    const char *error = slu::expectation_error(e);
    EXPECT_EQ(error ? std::string(error) : "", l.error ? std::string(l.error) : "") << l.line;
  }

  const slu::Understanding abc = with_actions({"a", "b", "c"});
  slu::Understanding too_many;
  too_many.error = "more than 59999 words";
  const struct {
    std::vector<std::string> expected;
    const slu::Understanding &got;
    bool some, exact;  // met as a subsequence, met exactly
  } cases[] = {
      {{"a", "b", "c"}, abc, true, true},
      {{"a", "c"}, abc, true, false},
      {{"c", "a"}, abc, false, false},
      {{"a", "a"}, abc, false, false},
      {{}, abc, true, false},
      {{}, slu::Understanding(), true, true},
      {{"a"}, slu::Understanding(), false, false},
      {{}, too_many, false, false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(slu::expectation_met(c.expected, c.got, false), c.some);
    EXPECT_EQ(slu::expectation_met(c.expected, c.got, true), c.exact);
  }
  EXPECT_EQ(slu::expectation_failure("u.txt", 12, {"a b", {"x", "y"}}, with_actions({"x"})),
            "u.txt:12: a b\n  expected: x\ty\n  got:      x\n");
  EXPECT_EQ(slu::expectation_failure("u.txt", 3, {"a", {}}, too_many),
            "u.txt:3: a\n  expected: (nothing)\n  got:      (more than 59999 words)\n");
}

TEST(Expect, ActionsByTextByNameAndBySlotValues) {
  slu::Action lights;
  lights.text = "action(1,1,4,\"lights_on\",\"turn_on_the_$room_lights\")";
  lights.kind = slu::ActionKind::kKeyword;
  lights.name = "lights_on";
  slu::Slot room;
  room.name = "room";
  room.value = "kitchen";
  slu::Slot number;
  number.name = "number";
  number.is_number = true;
  number.number = 21;
  slu::Slot unread = number;
  unread.name = "level";
  unread.number.reset();
  lights.slots = {room, number, unread};
  slu::Action order;
  order.text = "take my order";
  order.kind = slu::ActionKind::kSequence;
  order.name = "take my order";
  slu::Action start;
  start.text = "change_section(1,\"greet\",\"hello\")";
  start.kind = slu::ActionKind::kSectionStart;
  start.name = "greet";
  slu::Action unknown;
  unknown.text = "42";
  const struct {
    std::string expected;
    const slu::Action &action;
    bool matches;
  } cases[] = {
      {lights.text, lights, true},
      {"lights_on", lights, true},
      {"lights_on room=kitchen", lights, true},
      {"lights_on  number=21 room=kitchen", lights, true},
      {"lights_on room=hall", lights, false},
      {"lights_on number=021", lights, false},
      {"lights_on level=", lights, false},  // a number whose words say none
      {"lights_on colour=red", lights, false},
      {"room=kitchen", lights, false},
      {"lights", lights, false},
      {"action(1,1,5,\"lights_on\",\"turn_on_the_$room_lights\")", lights, false},
      {"take my order", order, true},
      {"take  my order", order, true},
      {"greet", start, true},
      {"hello", start, false},
      {"42", unknown, true},
      {"", unknown, false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(slu::action_matches(c.expected, c.action), c.matches) << c.expected;
  slu::Understanding u;
  u.analyses.push_back({0, {start, lights, order}});
  EXPECT_TRUE(slu::expectation_met({"greet", "take my order"}, u, false));
  EXPECT_TRUE(slu::expectation_met({"greet", "lights_on room=kitchen", order.text}, u, true));
  EXPECT_FALSE(slu::expectation_met({"greet", "lights_on room=hall", order.text}, u, true));
  EXPECT_FALSE(slu::expectation_met({"greet", "lights_on"}, u, true));
}

TEST(Json, FieldsInOrderBudgetErrorsAndBytesThatAreNotUtf8) {
  slu::Understanding u;
  slu::Action keyword;
  keyword.text = "action(1,\"a\tb\")";
  keyword.code = 2;
  keyword.words = {"w1", "w2", "vingt", "et", "un"};
  keyword.kind = slu::ActionKind::kKeyword;
  keyword.section = 1;
  keyword.sequence = 2;
  keyword.keyword = 0;
  keyword.name = "say";
  keyword.content = "w1 $room $number";
  slu::Slot room;
  room.name = "room";
  room.value = "k\"itchen";
  room.words = {"w2"};
  slu::Slot number;
  number.name = "number";
  number.is_number = true;
  number.number = 21;
  number.words = {"vingt", "et", "un"};
  slu::Slot unread = number;
  unread.number.reset();
  keyword.slots = {room, number, unread};
  slu::Action close;
  close.text = "x";
  close.code = 3;
  close.kind = slu::ActionKind::kClose;
  close.section = 0;
  close.name = "close";
  slu::Action unknown;
  unknown.text = "42";
  unknown.code = 42;
  u.analyses.push_back({2.5, {keyword, close, unknown}});
  u.analyses.push_back({1e7, {}});
  std::string out;
  slu::append_json_line(3, "w1 w2", u, &out);
  EXPECT_EQ(out,
            "{\"line\":3,\"text\":\"w1 w2\",\"analyses\":[{\"cost\":2.5,\"actions\":["
            "{\"action\":\"action(1,\\\"a\\tb\\\")\",\"words\":[\"w1\",\"w2\",\"vingt\",\"et\",\"un\"],"
            "\"code\":2,\"kind\":\"keyword\",\"section\":1,\"sequence\":2,\"keyword\":0,"
            "\"name\":\"say\",\"content\":\"w1 $room $number\",\"slots\":["
            "{\"name\":\"room\",\"value\":\"k\\\"itchen\",\"words\":[\"w2\"]},"
            "{\"name\":\"number\",\"value\":21,\"words\":[\"vingt\",\"et\",\"un\"]},"
            "{\"name\":\"number\",\"value\":null,\"words\":[\"vingt\",\"et\",\"un\"]}]},"
            "{\"action\":\"x\",\"words\":[],\"code\":3,\"kind\":\"close\",\"section\":0,"
            "\"name\":\"close\"},"
            "{\"action\":\"42\",\"words\":[],\"code\":42,\"kind\":\"unknown\",\"name\":\"\"}]},"
            "{\"cost\":10000000.0,\"actions\":[]}]}\n");
  u = slu::Understanding();
  u.budget_reached = true;
  u.asked = 1000;
  u.error = "e";
  out.clear();
  slu::append_json_line(4, "\xFF", u, &out);
  EXPECT_EQ(out,
            "{\"line\":4,\"text\":\"\xEF\xBF\xBD\",\"analyses\":[],\"budget_reached\":true,"
            "\"asked\":1000,\"error\":\"e\"}\n");
  out.clear();
  slu::append_json_error(5, "line longer than 1048576 bytes", &out);
  EXPECT_EQ(out, "{\"line\":5,\"analyses\":[],\"error\":\"line longer than 1048576 bytes\"}\n");
}

// Every text as JSON: what nlohmann-json's dump writes (its replacement of
// what is not UTF-8 included), through each of the writer's paths.
TEST(Json, TextsAreWrittenAsNlohmannJsonDumpsThem) {
  const std::string texts[] = {
      "",
      "plain words",
      "quote \" and backslash \\ and tab \t, newline \n, \b \f \r",
      "caf\xC3\xA9 \xE2\x80\x99 \xF0\x9F\x8D\x95",
      "control \x01 \x1F del \x7F",
      "bad \xFF, cut \xE2\x82, overlong \xC0\xAF, surrogate \xED\xA0\x80, end \xF0\x9F",
      std::string("nul \0 inside", 13),
      std::string(100, 'a') + "\"" + std::string(100, 'b'),
  };
  for (const std::string &text : texts) {
    std::string out;
    slu::append_json_error(1, text, &out);
    const std::string dumped = nlohmann::ordered_json{{"line", 1}, {"analyses", json::array()},
                                                      {"error", text}}
                                   .dump(-1, ' ', false, json::error_handler_t::replace);
    EXPECT_EQ(out, dumped + "\n") << text;
  }
}

TEST(Progress, DoneRateAndTimeLeft) {
  EXPECT_EQ(slu::progress_text(2000, 25, 100, 2.0), "2000 utterances (25%), 1000/s, 6 s left");
  EXPECT_EQ(slu::progress_text(4000, 100, 100, 2.0), "4000 utterances, 2000/s, 2.0 s");
  EXPECT_EQ(slu::progress_text(0, 0, 100, 0.0), "0 utterances, 0/s, 0.0 s");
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
       "action(1,1,3,\"drink\",\"a_lemonade\") 4\nchange_section(1,\"greet\",\"hello\") 7\n"},
      {"blanks in a text, carriage returns, a negative code",
       "take my order 6\r\nneg -3\ncr 18\r\n"},
  };
  const std::vector<std::string> utterances =
      utterances_of(std::string(EXAMPLES_DIR) + "/pizzeria.utterances");
  for (const auto &table : tables) {
    SCOPED_TRACE(table.name);
    ScratchDir dir;
    const std::string prefix = dir / "shared";
    for (const char *suffix :
         {slu::kWordTableSuffix, slu::kActionTableSuffix, slu::kModelSuffix, slu::kCleanModelSuffix})
      fs::copy_file(model_prefix("pizzeria") + suffix, prefix + suffix);
    const std::string actions = prefix + slu::kActionTableSuffix;
    write_file(actions, read_file(actions) + table.lines);
    // The table is no longer the one the model carries: the model's copy of
    // it goes, as in a model built before models carried their tables.
    const std::string model = prefix + slu::kModelSuffix;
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
             "hello a margherita\taction(1,1,0,\"pizza\",\"a_margherita\")\n"
             "what time is it\t(nothing)\n"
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
             "by card\t(nothing)\taction(2,1,8,\"card\",\"by_card\")\n"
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
  EXPECT_NE(grammar.out.find("0 passed, 25 failed"), std::string::npos) << grammar.out;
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

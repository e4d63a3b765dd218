// slu_understand's command line: quiro_slu's option names, long names and
// defaults, numbers, the help and the usage errors.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "failure.h"
#include "options.h"
#include "test_support.h"
#include "understand_support.h"

namespace {

using test_support::lines_of;
using understand_test::operator+;

// Prepends the program name as argv[0] and builds the argv array from pointers into `args`. `args`
// is taken by value, so the pointers stay valid for the whole call and the caller's vector is
// untouched.
bool parse(std::vector<std::string> args, slu::internal::UnderstandSettings *settings,
           slu::internal::Failure *failure) {
  args.insert(args.begin(), "slu_understand");
  std::vector<const char *> argv;
  for (const std::string &a : args) argv.push_back(a.c_str());
  return slu::internal::parse_understand_settings(static_cast<int>(argv.size()), argv.data(),
                                                  settings, failure);
}

TEST(Options, QuiroSluNamesLongNamesAndDefaults) {
  // Single-dash and double-dash spellings of the four file options are mixed. Both forms are
  // accepted.
  const std::vector<std::string> files = {"-word", "w", "--action", "a", "-fstmodel", "m",
                                          "--fstclean", "c"};
  slu::internal::UnderstandSettings s;
  slu::internal::Failure failure;
  // Positional inputs keep their order, and "-" is kept as an input like any other name.
  ASSERT_TRUE(parse(files + std::vector<std::string>{"in1", "-", "in2"}, &s, &failure));
  EXPECT_EQ(s.files.word, "w");
  EXPECT_EQ(s.files.action, "a");
  EXPECT_EQ(s.files.model, "m");
  EXPECT_EQ(s.files.clean, "c");
  EXPECT_EQ(s.inputs, (std::vector<std::string>{"in1", "-", "in2"}));
  EXPECT_EQ(s.request.nbest, 1);
  EXPECT_EQ(s.request.context, "");
  // The default for jobs is the hardware thread count, or 1 when the library reports 0.
  EXPECT_EQ(s.jobs, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  EXPECT_FALSE(s.normalize || s.expect || s.exact || s.help);
  EXPECT_EQ(s.first_line, 1);

  // `s` is reused from the first parse. "-word w2" comes after the earlier "-word w", so the later
  // value wins.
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
    // The prefix expands to the four file names by appending their suffixes, overwriting the files
    // left in `s`.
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
  // "010" reads as 10 and "+08" as 8 (a plus sign is allowed). The first-line bound is 2^53, so
  // the longest padded form still parses.
  EXPECT_EQ(s.request.nbest, 10);
  EXPECT_EQ(s.jobs, 8);
  EXPECT_EQ(s.first_line, 9007199254740992);
}

TEST(Options, HelpEndsWithAnExampleAndUsageErrorsAreOneLine) {
  slu::internal::UnderstandSettings s;
  slu::internal::Failure failure;
  // --help succeeds even without the model files, so it is handled before the model requirement is
  // checked.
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
  // `s` and `failure` are reused across cases. Each failure must be a single line whose detail is
  // exactly "(see --help)".
  for (const auto &c : cases) {
    EXPECT_FALSE(parse(c.args, &s, &failure));
    EXPECT_EQ(failure.message.substr(0, c.message.size()), c.message) << failure.message;
    EXPECT_EQ(failure.message.find('\n'), std::string::npos);
    EXPECT_EQ(failure.detail, "(see --help)");
  }
}

}  // namespace

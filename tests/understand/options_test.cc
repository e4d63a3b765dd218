// slu_understand's command line: quiro_slu's option names, long names and
// defaults, the help and the usage errors.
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
}

TEST(Options, HelpEndsWithAnExampleAndUsageErrorsAreOneLine) {
  slu::UnderstandSettings s;
  slu::Failure failure;
  ASSERT_TRUE(parse({"--nbest", "2", "--help"}, &s, &failure));  // files missing
  EXPECT_TRUE(s.help);
  const std::vector<std::string> help = lines_of(s.help_text);
  ASSERT_GE(help.size(), 2u);
  EXPECT_NE(help[help.size() - 1].find("-fstclean out/pizzeria_clean.fst utterances.txt"),
            std::string::npos);

  const std::vector<std::string> files = {"-word", "w", "-action", "a", "-fstmodel", "m",
                                          "-fstclean", "c"};
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "--word is required"},
      {{"-word", "w", "-action", "a", "-fstmodel", "m"}, "--fstclean is required"},
      {files + std::vector<std::string>{"--jobs", "0"}, "--jobs: Value 0 not in range 1 to 1024"},
      {files + std::vector<std::string>{"--nbest", "x"}, "Could not convert: --nbest = x"},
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

}  // namespace

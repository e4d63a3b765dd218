// The single-dash command line reader: values, the help flag, required
// options, and the exact messages of every program's command line.
#include "command_line.h"

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The settings of a table with every kind of option.
struct Settings {
  std::string file;                  // -file: required text
  std::optional<std::string> words;  // -words: optional text
  int n = 0;                         // -n: number
  int section = -1;                  // -section: atoi, required, -1 is none
  bool help = false;                 // -h
};

// Holds the return value, the failure and the filled settings together, so each case checks them
// all after one read.
struct Outcome {
  bool ok = false;
  slu::internal::Failure failure;
  Settings settings;
};

// argv[0] is "program" because read_command_line takes argc and argv as main does. The argv
// pointers point into args, which outlives the call. Each option writes through a pointer into
// outcome.settings.
Outcome read(std::vector<std::string> args) {
  args.insert(args.begin(), "program");
  std::vector<const char *> argv;
  for (const std::string &arg : args) argv.push_back(arg.c_str());
  Outcome outcome;
  Settings &s = outcome.settings;
  using slu::internal::OptionValue;
  // -section is read with kAtoi, is required, and treats -1 as absent, so "-section -1" counts as
  // missing. -words stays nullopt unless given.
  const slu::internal::CommandOption options[] = {
      {"-file", OptionValue::kText, &s.file, /*required=*/true},
      {"-words", OptionValue::kText, &s.words},
      {"-n", OptionValue::kNumber, &s.n},
      {"-section", OptionValue::kAtoi, &s.section, /*required=*/true, /*absent=*/-1},
      {"-h", OptionValue::kFlag, &s.help},
  };
  outcome.ok = slu::internal::read_command_line(static_cast<int>(argv.size()), argv.data(), options,
                                                &outcome.failure);
  return outcome;
}

// Worked examples from these rows: kNumber reads "-12abc" as -12 and kAtoi reads "  -7x" as -7.
// kAtoi clamps "99999999999" to INT_MAX, where kNumber refuses it. "-file -h" stores "-h" as text,
// and "-section -n" gives atoi 0.
TEST(CommandLine, ValuesGoWhereTheTableSays) {
  struct Case {
    const char *name;
    std::vector<std::string> args;
    std::string file;
    std::optional<std::string> words;
    int n, section;
  } cases[] = {
      {"required only, optional ones keep their values",
       {"-section", "2", "-file", "f"}, "f", std::nullopt, 0, 2},
      {"every option, any order",
       {"-n", "3", "-words", "a b", "-file", "f", "-section", "1"}, "f", "a b", 3, 1},
      {"a repeated option keeps its last value",
       {"-file", "old", "-section", "1", "-file", "new", "-n", "1", "-n", "2"}, "new",
       std::nullopt, 2, 1},
      {"values may look like options", {"-file", "-h", "-words", "-file", "-section", "-n"},
       "-h", "-file", 0, 0},
      {"empty values are values", {"-file", "", "-words", "", "-section", "0"}, "", "", 0, 0},
      {"a number: digits at the start, the rest ignored",
       {"-file", "f", "-section", "1", "-n", "-12abc"}, "f", std::nullopt, -12, 1},
      {"atoi: blanks, a sign, digits", {"-file", "f", "-section", "  -7x"}, "f", std::nullopt,
       0, -7},
      {"atoi: no digit gives 0", {"-file", "f", "-section", "abc"}, "f", std::nullopt, 0, 0},
      {"atoi: clamped to the int range", {"-file", "f", "-section", "99999999999"}, "f",
       std::nullopt, 0, INT_MAX},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = read(c.args);
    // ASSERT_TRUE ends the whole test at the first failed read, printing its message and detail.
    ASSERT_TRUE(outcome.ok) << outcome.failure.message << outcome.failure.detail;
    EXPECT_FALSE(outcome.settings.help);
    EXPECT_EQ(outcome.settings.file, c.file);
    EXPECT_EQ(outcome.settings.words, c.words);
    EXPECT_EQ(outcome.settings.n, c.n);
    EXPECT_EQ(outcome.settings.section, c.section);
  }
}

// After -h nothing is checked: an unknown option, a missing value, a bad number or missing
// required options (as in {"-h"} alone) still give ok.
TEST(CommandLine, TheHelpFlagEndsTheWalkAtOnce) {
  const std::vector<std::string> cases[] = {
      {"-h"},
      {"-file", "f", "-h"},
      {"-n", "1", "-h", "-bogus", "-file"},  // nothing after it is read
      {"-file", "f", "-section", "1", "-h", "-n", "x"},
  };
  for (const std::vector<std::string> &args : cases) {
    const Outcome outcome = read(args);
    EXPECT_TRUE(outcome.ok) << args.size();
    EXPECT_TRUE(outcome.settings.help) << args.size();
  }
}

// The messages that slu_compile, slu_make_model, quiro_slu and
// slu_action_strings give, with their details.
TEST(CommandLine, TheFirstErrorInArgumentOrder) {
  // Order matters: "-x -h" reports the unknown -x, and "-n abc -h" reports the bad value before -h
  // is reached. A missing required option gives the syntax message with an empty detail.
  struct Case {
    const char *name;
    std::vector<std::string> args;
    const char *message;
    const char *detail;
  } cases[] = {
      {"no argument", {}, "bad syntax, check '-h'", ""},
      {"a required text missing", {"-section", "1"}, "bad syntax, check '-h'", ""},
      {"a required number missing", {"-file", "f"}, "bad syntax, check '-h'", ""},
      {"a required number given as none", {"-file", "f", "-section", "-1"},
       "bad syntax, check '-h'", ""},
      {"an unknown option", {"-file", "f", "-x"}, "unknown option:", "-x"},
      {"an unknown option before the help flag", {"-x", "-h"}, "unknown option:", "-x"},
      {"a value where an option stands", {"f", "-file"}, "unknown option:", "f"},
      {"an option without its value", {"-section", "1", "-file"},
       "must have a value after argument;", "-file"},
      {"a number without its value", {"-file", "f", "-n"}, "must have a value after argument;",
       "-n"},
      {"not a number", {"-n", "abc", "-h"}, "bad value:", "abc"},
      {"a number must stand first", {"-n", " 5"}, "bad value:", " 5"},
      {"a number beyond the int range", {"-n", "99999999999"}, "bad value:", "99999999999"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = read(c.args);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.failure.message, c.message);
    EXPECT_EQ(outcome.failure.detail, c.detail);
    // No failure from the command line reader asks for the whole line.
    EXPECT_FALSE(outcome.failure.whole_line);
  }
}

}  // namespace

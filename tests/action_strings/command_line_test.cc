// Command line of slu_action_strings: the pairwise walk, the values, "-h"
// and the errors.
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "slu_action_strings.h"

namespace {

using namespace slu::internal::action_strings;

// Owns an argv built from a list of arguments (program name first).
class Argv {
 public:
  // args_ is filled first and never resized afterwards, so the pointers taken from its strings
  // stay valid. The object must stay where it was built, since a copy's pointers would still point
  // into the source's strings.
  Argv(std::initializer_list<std::string> args) : args_(args) {
    for (std::string &arg : args_) pointers_.push_back(arg.data());
    // The closing nullptr mirrors argv[argc] of main; argc() leaves it out.
    pointers_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(args_.size()); }
  // Non-const because read_command_line takes char **.
  char **argv() { return pointers_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<char *> pointers_;
};

struct RunCase {
  const char *name;
  Argv argv;
  const char *action, *fst, *dico;
  int32_t section;
};

// Arguments are read in pairs from index 1: an option, then its value taken as written, even when
// it starts with "-" or is "-h". A repeated option keeps its last value. The section goes through
// atoi: "3abc" gives 3, "abc" and "" give 0, "  -7" gives -7.
TEST(CommandLine, ReadsTheFourSettings) {
  RunCase cases[] = {
      {"in order",
       {"p", "-action", "a.txt", "-fst", "m.fst", "-dico", "w.txt",
        "-section", "2"},
       "a.txt", "m.fst", "w.txt", 2},
      {"any order, repeated option keeps its last value",
       {"p", "-section", "1", "-dico", "w.txt", "-fst", "old", "-action",
        "a.txt", "-fst", "new"},
       "a.txt", "new", "w.txt", 1},
      {"values are never options, -h as a value is a value",
       {"p", "-fst", "-h", "-action", "-dico", "-dico", "-section",
        "-section", "4"},
       "-dico", "-h", "-section", 4},
      {"section read as atoi: trailing text ignored",
       {"p", "-action", "a", "-fst", "m", "-dico", "w", "-section", "3abc"},
       "a", "m", "w", 3},
      {"section read as atoi: no leading digits gives 0",
       {"p", "-action", "a", "-fst", "m", "-dico", "w", "-section", "abc"},
       "a", "m", "w", 0},
      {"section read as atoi: blanks and sign",
       {"p", "-action", "a", "-fst", "m", "-dico", "w", "-section", "  -7"},
       "a", "m", "w", -7},
      {"empty values are values",
       {"p", "-action", "", "-fst", "", "-dico", "", "-section", ""},
       "", "", "", 0},
  };
  for (RunCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh settings and failure for each case, so no value carries over from the case before.
    CommandLine settings;
    slu::internal::Failure failure;
    ASSERT_TRUE(
        read_command_line(c.argv.argc(), c.argv.argv(), &settings, &failure));
    EXPECT_FALSE(settings.help);
    EXPECT_EQ(settings.action, c.action);
    EXPECT_EQ(settings.fst, c.fst);
    EXPECT_EQ(settings.dico, c.dico);
    EXPECT_EQ(settings.section, c.section);
  }
}

// -h read where an option is expected ends the walk with help set and true returned. Nothing after
// it is read, so the unknown -bogus and the valueless -fst of the third case raise no error.
TEST(CommandLine, HelpAtAnOptionPositionWins) {
  Argv cases[] = {
      {"p", "-h"},
      {"p", "-fst", "m", "-h"},  // no value needed after -h
      {"p", "-action", "a", "-h", "-bogus", "-fst"},
      {"p", "-action", "a", "-fst", "m", "-dico", "w", "-section", "1", "-h"},
  };
  for (Argv &argv : cases) {
    CommandLine settings;
    slu::internal::Failure failure;
    EXPECT_TRUE(
        read_command_line(argv.argc(), argv.argv(), &settings, &failure));
    EXPECT_TRUE(settings.help);
  }
}

struct ErrorCase {
  const char *name;
  Argv argv;
  const char *message;
  const char *detail;
};

// The walk stops at the first error in argument order, so an unknown option before -h fails.
// Missing settings give the generic message with an empty detail, and a section of -1 fails that
// check as if -section were absent. An option with no value after it, or a value standing where an
// option is expected, is named in the detail.
TEST(CommandLine, FirstErrorInArgumentOrder) {
  ErrorCase cases[] = {
      {"no arguments", {"p"}, "bad syntax, check '-h'", ""},
      {"section -1 counts as absent",
       {"p", "-action", "a", "-fst", "m", "-dico", "w", "-section", "-1"},
       "bad syntax, check '-h'", ""},
      {"a path missing",
       {"p", "-action", "a", "-fst", "m", "-section", "1"},
       "bad syntax, check '-h'", ""},
      {"odd count ending in -fst",
       {"p", "-action", "a", "-fst"},
       "must have a value after argument;", "-fst"},
      {"-section last", {"p", "-section"},
       "must have a value after argument;", "-section"},
      {"unknown option before -h", {"p", "-action", "a", "-x", "-h"},
       "unknown option:", "-x"},
      {"a value where an option stands", {"p", "a.txt", "-action"},
       "unknown option:", "a.txt"},
  };
  for (ErrorCase &c : cases) {
    SCOPED_TRACE(c.name);
    CommandLine settings;
    slu::internal::Failure failure;
    EXPECT_FALSE(
        read_command_line(c.argv.argc(), c.argv.argv(), &settings, &failure));
    EXPECT_EQ(failure.message, c.message);
    EXPECT_EQ(failure.detail, c.detail);
    EXPECT_FALSE(failure.whole_line);
  }
}

}  // namespace

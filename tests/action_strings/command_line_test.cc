// Command line of slu_action_strings: the pairwise walk, the values, "-h"
// and the errors.
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "slu_action_strings.h"
#include "test_support.h"

namespace {

using test_support::exactly;

// Owns an argv built from a list of arguments (program name first).
class Argv {
 public:
  Argv(std::initializer_list<std::string> args) : args_(args) {
    for (std::string &arg : args_) pointers_.push_back(arg.data());
    pointers_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(args_.size()); }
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
    command_line settings;
    ASSERT_EQ(read_command_line(c.argv.argc(), c.argv.argv(), &settings),
              command_line_result::run);
    EXPECT_STREQ(settings.action, c.action);
    EXPECT_STREQ(settings.fst, c.fst);
    EXPECT_STREQ(settings.dico, c.dico);
    EXPECT_EQ(settings.section, c.section);
  }
}

TEST(CommandLine, HelpAtAnOptionPositionWins) {
  Argv cases[] = {
      {"p", "-h"},
      {"p", "-fst", "m", "-h"},  // no value needed after -h
      {"p", "-action", "a", "-h", "-bogus", "-fst"},
      {"p", "-action", "a", "-fst", "m", "-dico", "w", "-section", "1", "-h"},
  };
  for (Argv &argv : cases) {
    command_line settings;
    EXPECT_EQ(read_command_line(argv.argc(), argv.argv(), &settings),
              command_line_result::help);
  }
}

TEST(CommandLine, UsageText) {
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  print_usage(out, "./slu_action_strings");
  std::fclose(out);
  EXPECT_EQ(std::string(text, size),
            "Syntax: ./slu_action_strings [options] \n-action <caction>\n"
            "-fst <fst>\n-dico <dico>\n-section <section>\n");
  std::free(text);
}

struct ErrorCase {
  const char *name;
  Argv argv;
  const char *message;
};

TEST(CommandLineDeathTest, ErrorsEndWithStatusOne) {
  ErrorCase cases[] = {
      {"no arguments", {"p"}, "ERREUR : bad syntax, check '-h' \n"},
      {"section -1 counts as absent",
       {"p", "-action", "a", "-fst", "m", "-dico", "w", "-section", "-1"},
       "ERREUR : bad syntax, check '-h' \n"},
      {"a path missing",
       {"p", "-action", "a", "-fst", "m", "-section", "1"},
       "ERREUR : bad syntax, check '-h' \n"},
      {"odd count ending in -fst",
       {"p", "-action", "a", "-fst"},
       "ERREUR : must have a value after argument; -fst\n"},
      {"-section last", {"p", "-section"},
       "ERREUR : must have a value after argument; -section\n"},
      {"unknown option", {"p", "-action", "a", "-x", "-h"},
       "ERREUR : unknown option: -x\n"},
      {"a value where an option stands", {"p", "a.txt", "-action"},
       "ERREUR : unknown option: a.txt\n"},
  };
  for (ErrorCase &c : cases) {
    SCOPED_TRACE(c.name);
    command_line settings;
    EXPECT_EXIT(read_command_line(c.argv.argc(), c.argv.argv(), &settings),
                ::testing::ExitedWithCode(1), exactly(c.message));
  }
}

}  // namespace

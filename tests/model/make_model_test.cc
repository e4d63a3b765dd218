// slu_make_model run as a program on what slu_compile writes: its messages
// and statuses, the files it reads and writes, files left by an earlier
// compile under the same prefix, and prefixes of every shape.
#include <memory>
#include <string>
#include <vector>

#include <fst/equal.h>
#include <fst/vector-fst.h>
#include <gtest/gtest.h>

#include "model_test_support.h"

namespace {

using model_test::read_file;
using model_test::run_program;
using model_test::RunResult;
using model_test::ScratchDir;
using model_test::write_file;
namespace fs = std::filesystem;

// The two-section fixture grammar, and forms of it.
std::string fixture() {
  static const std::string text = read_file(TWO_SECTIONS_GRAMMAR);
  EXPECT_NE(text.find("<section id=\"2\""), std::string::npos) << TWO_SECTIONS_GRAMMAR;
  return text;
}

// The fixture with its first section's id written as id.
std::string with_first_id(const std::string &id) {
  std::string text = fixture();
  const std::string first = "<section id=\"1\"";
  return text.replace(text.find(first), first.size(), "<section id=\"" + id + "\"");
}

// The fixture's first section alone.
std::string first_section_only() {
  std::string text = fixture();
  const std::size_t second = text.find("<section id=\"2\"");
  return text.replace(second, text.find("</grammar>") - second, "");
}

// A section without any sequence: no section transducer, no strings model.
const char kSectionThree[] =
    "<section id=\"3\" action_start=\"s3\" start=\"trois\" action_end=\"e3\" end=\"fin\">\n";

// The fixture with kSectionThree after its sections.
std::string with_section_three() {
  std::string text = fixture();
  return text.insert(text.find("</grammar>"), kSectionThree);
}

std::unique_ptr<fst::StdVectorFst> read_model(const std::string &path) {
  return std::unique_ptr<fst::StdVectorFst>(fst::StdVectorFst::Read(path));
}

class MakeModel : public ::testing::Test {
 protected:
  // Compiles text under prefix (relative to the scratch folder).
  void compile(const std::string &prefix, const std::string &text) {
    const RunResult r = run_program(SLU_COMPILE, {"-prefix", prefix}, dir_.path(), text);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  RunResult make_model(const std::vector<std::string> &args) {
    return run_program(SLU_MAKE_MODEL, args, dir_.path());
  }
  // Builds prefix's models and expects success.
  void build(const std::string &prefix) {
    const RunResult r = make_model({"-prefix", prefix});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.err, "");
  }
  // Whether prefix a's file suffix holds the same transducer as prefix b's.
  void expect_same_fst(const std::string &a, const std::string &b, const std::string &suffix) {
    const auto fst_a = read_model(dir_ / (a + suffix));
    const auto fst_b = read_model(dir_ / (b + suffix));
    ASSERT_TRUE(fst_a && fst_b) << suffix;
    EXPECT_TRUE(fst::Equal(*fst_a, *fst_b)) << a << " and " << b << ": " << suffix;
  }

  ScratchDir dir_;
};

// With --grammar, one command writes what slu_compile and slu_make_model
// write, byte for byte, making the prefix's folder; a grammar the compiler
// refuses stops it with the compiler's message.
TEST_F(MakeModel, FromTheGrammarInOneCommand) {
  const std::string text = fixture();
  write_file(dir_ / "g.xml", text);
  compile("steps", text);
  build("steps");
  const RunResult r = make_model({"--grammar", "g.xml", "-prefix", "out/one/g"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "wrote out/one/g_model.fst out/one/g_clean.fst and 2 section string model(s)\n");
  int files = 0;
  for (const auto &entry : fs::directory_iterator(dir_ / "out/one")) {
    ++files;
    const std::string name = entry.path().filename().string();
    const std::string suffix = name.substr(1);  // after "g"
    if (entry.path().extension() == ".fst") {
      expect_same_fst("steps", "out/one/g", suffix);
    } else {
      EXPECT_EQ(read_file(entry.path()), read_file(dir_ / ("steps" + suffix))) << name;
    }
  }
  EXPECT_EQ(files, 13);  // the compiler's 9 files and the 4 models

  std::string bad_grammar = first_section_only();
  bad_grammar.insert(bad_grammar.find("</grammar>"), "<sequence ordre=\"any\">\n");
  write_file(dir_ / "bad.xml", bad_grammar);
  const RunResult bad = make_model({"--grammar", "bad.xml", "-prefix", "bad"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "ERREUR : wrong value for attribut ordre: <sequence ordre=\"any\">\n\n");
  EXPECT_EQ(bad.out, "");
  EXPECT_FALSE(fs::exists(dir_ / "bad_model.fst"));
}

TEST_F(MakeModel, WritesTheModelsOfEverySection) {
  compile("g", with_section_three());
  const RunResult r = make_model({"-prefix", "g"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "wrote g_model.fst g_clean.fst and 2 section string model(s)\n");
  for (const char *file : {"g_model.fst", "g_clean.fst", "g_section1_strings.fst",
                           "g_section2_strings.fst"}) {
    const auto model = read_model(dir_ / file);
    ASSERT_TRUE(model) << file;
    EXPECT_GT(model->NumStates(), 0) << file;
  }
  EXPECT_FALSE(fs::exists(dir_ / "g_section3_strings.fst"));
  // The compiler's files are all that was there before, plus the four models.
  int files = 0;
  for ([[maybe_unused]] const auto &entry : fs::directory_iterator(dir_.path())) ++files;
  EXPECT_EQ(files, 11 + 4);
}

// Compiling a two-section grammar and then a one-section grammar under the
// same prefix leaves the second section's files; they must not enter the
// model.
TEST_F(MakeModel, FilesOfAnEarlierCompileStayOut) {
  compile("p", fixture());
  compile("p", first_section_only());
  compile("fresh", first_section_only());
  ASSERT_TRUE(fs::exists(dir_ / "p_section2.txt"));
  build("p");
  build("fresh");
  for (const char *suffix : {"_model.fst", "_clean.fst", "_section1_strings.fst"})
    expect_same_fst("p", "fresh", suffix);
  EXPECT_FALSE(fs::exists(dir_ / "p_section2_strings.fst"));
}

// The id text names the section file; every text that reads as 1 gives the
// model of id "1".
TEST_F(MakeModel, IdTextsThatReadAsTheNumber) {
  compile("plain", fixture());
  build("plain");
  for (const std::string id : {"01", "1_exit_", "01_exit", "1_strings", " 1", "+1", "1x"}) {
    SCOPED_TRACE(id);
    compile("id", with_first_id(id));
    build("id");
    expect_same_fst("id", "plain", "_model.fst");
    EXPECT_TRUE(fs::exists(dir_ / ("id_section" + id + "_strings.fst")));
    for (const auto &entry : fs::directory_iterator(dir_.path())) {
      if (entry.path().filename().string().rfind("id_", 0) == 0) fs::remove(entry.path());
    }
  }
}

TEST_F(MakeModel, AStaleFileBesideAFreshOneStops) {
  compile("p", fixture());
  compile("p", with_first_id("01"));
  const RunResult r = make_model({"-prefix", "p"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "ERREUR : several section files for section 1: p_section01.txt p_section1.txt\n");
  EXPECT_FALSE(fs::exists(dir_ / "p_model.fst"));
}

TEST_F(MakeModel, AnyPrefixWorks) {
  compile("plain", fixture());
  build("plain");
  const std::string prefixes[] = {
      "a b", "it's \"q\"", "v=2", "-lead", "-h", "new\nline", "sub/dir/p", "trail/",
      "$(touch pwned);*?[x]`touch pwned`",
  };
  for (const std::string &prefix : prefixes) {
    SCOPED_TRACE(prefix);
    const fs::path folder = fs::path(dir_ / prefix).parent_path();
    fs::create_directories(folder);
    compile(prefix, fixture());
    build(prefix);
    expect_same_fst(prefix, "plain", "_model.fst");
    expect_same_fst(prefix, "plain", "_section2_strings.fst");
  }
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
}

// The messages and statuses, each run in a folder with the fixture
// compiled as "g".
struct MessageCase {
  const char *name;
  std::vector<std::string> args;
  // What is changed first: a file removed; with "+", replaced by a folder;
  // with "~", its last byte (its last line end) cut off.
  const char *setup;
  int status;
  std::string err;  // "PROGRAM" stands for the program's path
};

const MessageCase kMessageCases[] = {
    {"help", {"-h"}, "", 0, "Syntax: PROGRAM [-h] [--grammar <file>] -prefix <string>\n"
     "Example: PROGRAM --grammar examples/pizzeria.xml -prefix out/pizzeria\n"},
    {"help_after_the_prefix", {"-prefix", "g", "-h"}, "", 0,
     "Syntax: PROGRAM [-h] [--grammar <file>] -prefix <string>\n"
     "Example: PROGRAM --grammar examples/pizzeria.xml -prefix out/pizzeria\n"},
    {"grammar_without_value", {"-prefix", "g", "--grammar"}, "", 1,
     "ERREUR : must have a value after argument; --grammar\n"},
    {"grammar_without_prefix", {"--grammar", "g.xml"}, "", 1,
     "ERREUR : bad syntax, check '-h' \n"},
    {"grammar_missing", {"-grammar", "missing.xml", "-prefix", "g"}, "", 1,
     "ERREUR : can't open: missing.xml\n"},
    {"grammar_a_folder", {"--grammar", "g_section0.txt", "-prefix", "g"}, "+g_section0.txt", 1,
     "ERREUR : can't open: g_section0.txt\n"},
    {"no_argument", {}, "", 1, "ERREUR : bad syntax, check '-h' \n"},
    {"prefix_without_value", {"-prefix"}, "", 1,
     "ERREUR : must have a value after argument; -prefix\n"},
    {"unknown_option_before_help", {"-x", "-h"}, "", 1, "ERREUR : unknown option: -x\n"},
    {"prefix_under_a_missing_folder", {"-prefix", "missing/g"}, "", 1,
     "ERREUR : can't open: missing/g_dico_word.txt\n"},
    {"word_table_missing", {"-prefix", "g"}, "g_dico_word.txt", 1,
     "ERREUR : can't open: g_dico_word.txt\n"},
    {"action_table_a_folder", {"-prefix", "g"}, "+g_dico_action.txt", 1,
     "ERREUR : can't open: g_dico_action.txt\n"},
    {"entry_missing", {"-prefix", "g"}, "g_section0.txt", 1,
     "ERREUR : can't open: g_section0.txt\n"},
    {"cleaning_missing", {"-prefix", "g"}, "g_clean_tail.txt", 1,
     "ERREUR : can't open: g_clean_tail.txt\n"},
    {"joker_missing", {"-prefix", "g"}, "g_glouton.txt", 1, "ERREUR : can't open: g_glouton.txt\n"},
    {"section_missing", {"-prefix", "g"}, "g_section2.txt", 1,
     "ERREUR : can't open: g_section2.txt\n"},
    {"section_a_folder", {"-prefix", "g"}, "+g_section2.txt", 1,
     "ERREUR : can't open: g_section2.txt\n"},
    {"exit_missing", {"-prefix", "g"}, "g_section1_exit.txt", 1,
     "ERREUR : can't open: g_section1_exit.txt\n"},
    // A file cut short still reads in OpenFst's format, as something else.
    {"word_table_cut_short", {"-prefix", "g"}, "~g_dico_word.txt", 1,
     "ERREUR : truncated file: g_dico_word.txt\n"},
    {"action_table_cut_short", {"-prefix", "g"}, "~g_dico_action.txt", 1,
     "ERREUR : truncated file: g_dico_action.txt\n"},
    {"entry_cut_short", {"-prefix", "g"}, "~g_section0.txt", 1,
     "ERREUR : truncated file: g_section0.txt\n"},
    {"cleaning_cut_short", {"-prefix", "g"}, "~g_clean_tail.txt", 1,
     "ERREUR : truncated file: g_clean_tail.txt\n"},
    {"joker_cut_short", {"-prefix", "g"}, "~g_glouton.txt", 1,
     "ERREUR : truncated file: g_glouton.txt\n"},
    {"section_cut_short", {"-prefix", "g"}, "~g_section2.txt", 1,
     "ERREUR : truncated file: g_section2.txt\n"},
    {"exit_cut_short", {"-prefix", "g"}, "~g_section1_exit.txt", 1,
     "ERREUR : truncated file: g_section1_exit.txt\n"},
};

void PrintTo(const MessageCase &c, std::ostream *out) { *out << c.name; }

class Messages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(Messages, ExactTextAndStatus) {
  const MessageCase &c = GetParam();
  ScratchDir dir;
  ASSERT_EQ(run_program(SLU_COMPILE, {"-prefix", "g"}, dir.path(), fixture()).status, 0);
  std::string setup = c.setup;
  if (!setup.empty() && setup[0] == '~') {
    setup.erase(0, 1);
    const std::string whole = read_file(dir / setup);
    write_file(dir / setup, whole.substr(0, whole.size() - 1));
  } else if (!setup.empty()) {
    const bool folder = setup[0] == '+';
    if (folder) setup.erase(0, 1);
    fs::remove(dir / setup);
    if (folder) fs::create_directory(dir / setup);
  }
  const RunResult r = run_program(SLU_MAKE_MODEL, c.args, dir.path());
  std::string err = c.err;
  for (std::size_t at = err.find("PROGRAM"); at != std::string::npos; at = err.find("PROGRAM", at))
    err.replace(at, 7, SLU_MAKE_MODEL);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, err);
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(fs::exists(dir / "g_model.fst"));
}

INSTANTIATE_TEST_SUITE_P(Cases, Messages, ::testing::ValuesIn(kMessageCases),
                         [](const auto &test) { return std::string(test.param.name); });

TEST_F(MakeModel, DamagedInputIsABadFormat) {
  compile("g", fixture());
  write_file(dir_ / "g_section2.txt", read_file(dir_ / "g_section2.txt") + "garbage\n");
  const RunResult r = make_model({"-prefix", "g"});
  EXPECT_EQ(r.status, 1);
  // OpenFst's complaint with the line, then the builder's message.
  EXPECT_NE(r.err.find("g_section2.txt"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.substr(r.err.rfind("ERREUR")), "ERREUR : bad format in: g_section2.txt\n");
  EXPECT_FALSE(fs::exists(dir_ / "g_model.fst"));
}

// A rebuild that fails leaves every file of the build before as it was,
// and no temporary file.
TEST_F(MakeModel, AFailedRebuildKeepsThePreviousModels) {
  struct Case {
    const char *name;
    const char *shell;  // runs the program as "$0" -prefix g
    const char *folder;  // made first, where a new file would go
    const char *err;
  };
  const Case cases[] = {
      // A full disk: no file can grow beyond 1 KiB (SIGXFSZ ignored).
      {"file_size_limit", "trap '' XFSZ; ulimit -f 2; exec \"$0\" -prefix g", "",
       "ERREUR : can't write in: g_model.fst\n"},
      // The model and the cleaning transducer could be written, then not
      // the second section's strings model.
      {"last_file_in_the_way", "exec \"$0\" -prefix g", "g_section2_strings.fst",
       "ERREUR : can't write in: g_section2_strings.fst\n"},
  };
  const char *files[] = {"g_model.fst", "g_clean.fst", "g_section1_strings.fst"};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    ASSERT_EQ(run_program(SLU_COMPILE, {"-prefix", "g"}, dir.path(), first_section_only()).status, 0);
    ASSERT_EQ(run_program(SLU_MAKE_MODEL, {"-prefix", "g"}, dir.path()).status, 0);
    std::vector<std::string> before;
    for (const char *file : files) before.push_back(read_file(dir / file));
    // The grammar grows a section: every model changes.
    ASSERT_EQ(run_program(SLU_COMPILE, {"-prefix", "g"}, dir.path(),
                          fixture()).status, 0);
    if (*c.folder) fs::create_directory(dir / c.folder);
    const RunResult r = run_program("/bin/sh", {"-c", c.shell, SLU_MAKE_MODEL}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.substr(r.err.rfind("ERREUR")), c.err);
    for (std::size_t i = 0; i < before.size(); ++i)
      EXPECT_TRUE(read_file(dir / files[i]) == before[i]) << files[i] << " changed";
    for (const auto &entry : fs::directory_iterator(dir.path()))
      EXPECT_EQ(entry.path().filename().string().rfind(".slu_make_model", 0), std::string::npos)
          << entry.path();
  }
}

TEST_F(MakeModel, ModelThatCantBeWritten) {
  compile("g", first_section_only());
  fs::create_directory(dir_ / "g_model.fst");
  const RunResult r = make_model({"-prefix", "g"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.substr(r.err.rfind("ERREUR")), "ERREUR : can't write in: g_model.fst\n");
}

}  // namespace

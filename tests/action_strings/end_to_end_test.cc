// slu_action_strings run as a program, with the real OpenFst tools, on the
// test models of the two-section fixture grammar (built by the test
// test_models from tests/engine/fixture/two_sections.xml): section 1 has a
// strict sequence with the sequence action "accueil" and the keywords
// "je suis" (nom) and "merci" (#end), then a variable sequence with "rouge"
// (couleur) and "fini" (#end); section 2 has a strict repeated sequence
// with the keyword "un deux trois".
//
// Every action costs the program two shell commands of OpenFst tools: the
// tests of paths and messages run on one action of section 2, or its
// three. `make bench` runs a whole section of an example grammar.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::lines_of;
using test_support::read_file;
using test_support::run_program;
using test_support::RunResult;
using test_support::ScratchDir;
using test_support::write_file;

// The fixture's files, as slu_compile and slu_make_model wrote them.
const std::string kWordTable = MODEL_PREFIX "_dico_word.txt";
const std::string kActionTable = MODEL_PREFIX "_dico_action.txt";
const std::string kSection1Strings = MODEL_PREFIX "_section1_strings.fst";
const std::string kSection2Strings = MODEL_PREFIX "_section2_strings.fst";

const char kSection1Phrases[] =
    "action(1,1,0,\"nom\",\"je_suis\")\tje suis\n"
    "action(1,1,1,\"#end\",\"merci\")\tje suis merci\n"
    "action(1,1,2,\"#ENDSEQUENCE(1)\",\"\")\tje suis merci\n"
    "action(1,2,2,\"couleur\",\"rouge\")\tje suis merci rouge\n"
    "action(1,2,3,\"#end\",\"fini\")\tje suis merci fini\n"
    "action(1,2,4,\"#ENDSEQUENCE(2)\",\"\")\tje suis merci fini\n"
    "action(1,2,4,\"#ENDSECTION(1)\",\"\")\tje suis merci fini\n";

const char kSection2Phrases[] =
    "action(2,1,4,\"x\",\"un_deux_trois\")\tun deux trois\n"
    "action(2,1,5,\"#ENDSEQUENCE(1)\",\"\")\tun deux trois\n"
    "action(2,1,6,\"#ENDSECTION(2)\",\"\")\tun deux trois\n";

// The fixture's action table without the lines whose text begins with
// one of `left_out`.
std::string action_table_without(const std::vector<std::string> &left_out) {
  std::string table;
  for (const std::string &line : lines_of(read_file(kActionTable))) {
    bool keep = true;
    for (const std::string &text : left_out) keep = keep && line.rfind(text, 0) != 0;
    if (keep) table += line + "\n";
  }
  return table;
}

// The code of an action of the fixture's action table.
std::string code_of(const std::string &action) {
  for (const std::string &line : lines_of(read_file(kActionTable))) {
    if (line.rfind(action + " ", 0) == 0) return line.substr(action.size() + 1);
  }
  ADD_FAILURE() << "no action " << action;
  return "";
}

class EndToEnd : public ::testing::Test {
 protected:
  // Files of the tests' own, made once: the fixture's action table with
  // one action of section 2 left, the raw section 2 transducer, whose
  // paths all first output section 1's end-of-section action, and a model
  // whose only path outputs section 2's first action without reading a
  // word.
  static void SetUpTestSuite() {
    models_ = new ScratchDir;
    const ScratchDir &m = *models_;
    write_file(m / "one_action.txt", action_table_without({"action(2,1,5,", "action(2,1,6,"}));
    write_file(m / "epsilon.txt",
               "0\t1\t<epsilon>\t" + code_of("action(2,1,4,\"x\",\"un_deux_trois\")") +
                   "\t0\n1\n");
    const std::string compile = std::string(FST_BIN_DIR) + "/fstcompile --isymbols=" + kWordTable;
    const std::string commands[] = {
        compile + " " + MODEL_PREFIX "_section2.txt > " + (m / "section2.fst"),
        compile + " " + (m / "epsilon.txt") + " > " + (m / "epsilon.fst"),
    };
    for (const std::string &command : commands) {
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
  }
  static void TearDownTestSuite() {
    delete models_;
    models_ = nullptr;
  }

  static std::string model(const std::string &name) { return *models_ / name; }
  static std::string one_action() { return model("one_action.txt"); }

  RunResult run(const std::string &fst, const std::string &section,
                const std::string &action = kActionTable,
                const std::string &dico = kWordTable) {
    return run_program(SLU_ACTION_STRINGS,
                       {"-action", action, "-fst", fst, "-dico", dico,
                        "-section", section},
                       work_.path().string());
  }

  static ScratchDir *models_;
  ScratchDir work_;  // the working directory of the program
};

ScratchDir *EndToEnd::models_ = nullptr;

TEST_F(EndToEnd, OnePhrasePerActionOfTheSection) {
  RunResult r = run(kSection1Strings, "1");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kSection1Phrases);
  EXPECT_EQ(r.err, "");

  r = run(kSection2Strings, "2");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kSection2Phrases);
  EXPECT_EQ(r.err, "");
}

TEST_F(EndToEnd, TemporaryFilesHoldTheLastActionsData) {
  RunResult r = run(kSection2Strings, "2");
  ASSERT_EQ(r.status, 0);
  // The acceptor of the last action: the section's other actions on a loop,
  // then the last one.
  EXPECT_EQ(read_file(work_ / "temp.tmp"),
            "0\t0\t" + code_of("action(2,1,4,\"x\",\"un_deux_trois\")") + "\n" +
            "0\t0\t" + code_of("action(2,1,5,\"#ENDSEQUENCE(1)\",\"\")") + "\n" +
            "0\t1\t" + code_of("action(2,1,6,\"#ENDSECTION(2)\",\"\")") + "\n1\n");
  EXPECT_GT(fs::file_size(work_ / "temp.fst"), 0u);
  // The best path of the last action, printed with the words' spelling.
  const std::string words = read_file(work_ / "temp.fst.txt");
  EXPECT_NE(words.find("\tun\t"), std::string::npos) << words;
  EXPECT_NE(words.find("\ttrois\t"), std::string::npos) << words;
}

TEST_F(EndToEnd, WarningWhereTheModelHasNoWords) {
  const std::string phrase = "action(2,1,4,\"x\",\"un_deux_trois\")\tun deux trois\n";
  const std::string warning = "action(2,1,4,\"x\",\"un_deux_trois\")\tWARNING\n";
  // An action that no path of the model outputs.
  const std::string orphan = work_ / "orphan_action.txt";
  write_file(orphan, read_file(one_action()) + "action(2,9,9,\"orphan\",\"\") 99\n");
  RunResult r = run(kSection2Strings, "2", orphan);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, phrase + "action(2,9,9,\"orphan\",\"\")\tWARNING\n");

  // The raw section transducer: every path first outputs section 1's
  // end-of-section action, which the acceptor refuses.
  r = run(model("section2.fst"), "2", one_action());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, warning);

  // A best path that reads no word.
  r = run(model("epsilon.fst"), "2", one_action());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, warning);
  EXPECT_EQ(r.err, "");
}

TEST_F(EndToEnd, MissingModelGivesWarningsAndTheToolsComplaints) {
  RunResult r = run(work_ / "no_such_model.fst", "2", one_action());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "action(2,1,4,\"x\",\"un_deux_trois\")\tWARNING\n");
  EXPECT_NE(r.err.find("no_such_model.fst"), std::string::npos) << r.err;
}

TEST_F(EndToEnd, SectionWithoutActionTouchesNothing) {
  RunResult r = run(kSection1Strings, "3");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::is_empty(work_.path()));
}

TEST_F(EndToEnd, PathsReachTheToolsUnchanged) {
  // Folder and file names that a shell would otherwise split, expand or
  // run; none of them may create the "pwned" files. One action is enough
  // to hand them to both commands.
  const std::string names[] = {
      "with space",
      "it's",
      "'",
      "$HOME $(touch pwned1) `touch pwned2`",
      "a;touch pwned3;b",
      "new\nline|touch pwned4&",
      "\\\"\\'*?[x]{a,b}~!#%",
  };
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    const fs::path dir = work_.path() / name;
    fs::create_directories(dir);
    const std::string fst = (dir / (name + ".fst")).string();
    const std::string dico = (dir / (name + ".txt")).string();
    fs::copy_file(kSection2Strings, fst);
    fs::copy_file(kWordTable, dico);
    RunResult r = run(fst, "2", one_action(), dico);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "action(2,1,4,\"x\",\"un_deux_trois\")\tun deux trois\n");
    EXPECT_EQ(r.err, "");
    for (const char *pwned : {"pwned1", "pwned2", "pwned3", "pwned4"}) {
      EXPECT_FALSE(fs::exists(work_ / pwned)) << pwned;
    }
  }
}

// Links planted at the temporary names right before each shell command
// (where no file of the run's own stands) are never written through.
TEST_F(EndToEnd, LinksPlantedBeforeTheToolsRunAreNotWrittenThrough) {
  write_file(work_ / "victim", "keep");
  const RunResult r = run_program(
      "env",
      {"LD_PRELOAD=" PLANT_LINKS, "PLANT_LINK_TO=victim",
       // AddressSanitizer's runtime need not come first in the preload list.
       "ASAN_OPTIONS=verify_asan_link_order=0", SLU_ACTION_STRINGS, "-action",
       kActionTable, "-fst", kSection2Strings, "-dico", kWordTable, "-section", "2"},
      work_.path().string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kSection2Phrases);
  EXPECT_EQ(read_file(work_ / "victim"), "keep");
  for (const char *name : {"temp.tmp", "temp.fst", "temp.fst.txt"})
    EXPECT_FALSE(fs::is_symlink(work_ / name)) << name;
}

TEST_F(EndToEnd, FatalErrorsEndWithStatusOne) {
  RunResult r = run_program(SLU_ACTION_STRINGS, {}, work_.path().string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ERREUR : bad syntax, check '-h' \n");

  // The acceptor can't be written: nothing on standard output.
  fs::create_directory(work_ / "temp.tmp");
  r = run(kSection2Strings, "2");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "ERREUR : can't write in: temp.tmp\n");
}

TEST_F(EndToEnd, HelpPrintsTheUsage) {
  RunResult r = run_program(SLU_ACTION_STRINGS, {"-fst", "m", "-h"},
                            work_.path().string());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string("Syntax: ") + SLU_ACTION_STRINGS +
                       " [options] \n-action <caction>\n-fst <fst>\n"
                       "-dico <dico>\n-section <section>\n");
}

}  // namespace

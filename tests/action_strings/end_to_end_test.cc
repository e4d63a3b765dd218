// slu_action_strings run as a program, with the real OpenFst tools, on
// models compiled by hand from a two-section grammar's transducers.
//
// The grammar: section 1 (start "bonjour") has a strict sequence with the
// sequence action "accueil" and the keywords "je suis" (nom) and "merci"
// (#end), then a variable sequence with "rouge" (couleur) and "fini" (#end);
// section 2 (start "deux") has a strict repeated sequence with the keyword
// "un deux trois". The files below are what the compiler writes for it.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::run_program;
using test_support::RunResult;
using test_support::ScratchDir;
using test_support::write_file;

const char kWordTable[] =
    "<epsilon> 0\n<joker> 1\nbonjour 2\nau 3\nrevoir 4\nje 5\nsuis 6\n"
    "merci 7\nrouge 8\nfini 9\ndeux 10\nstop 11\nun 12\ntrois 13\n";

const char kActionTable[] =
    "<epsilon> 0\n<joker> 1\n"
    "change_section(1,\"ouvrir\",\"bonjour\") 2\n"
    "change_section(0,\"fermer\",\"au_revoir\") 3\n"
    "accueil 4\n"
    "action(1,1,0,\"nom\",\"je_suis\") 5\n"
    "action(1,1,1,\"#end\",\"merci\") 6\n"
    "action(1,1,2,\"#ENDSEQUENCE(1)\",\"\") 7\n"
    "action(1,2,2,\"couleur\",\"rouge\") 8\n"
    "action(1,2,3,\"#end\",\"fini\") 9\n"
    "action(1,2,4,\"#ENDSEQUENCE(2)\",\"\") 10\n"
    "action(1,2,4,\"#ENDSECTION(1)\",\"\") 11\n"
    "change_section(0,\"close\",\"\") 12\n"
    "change_section(2,\"s2\",\"deux\") 13\n"
    "change_section(0,\"e2\",\"stop\") 14\n"
    "action(2,1,4,\"x\",\"un_deux_trois\") 15\n"
    "action(2,1,5,\"#ENDSEQUENCE(1)\",\"\") 16\n"
    "action(2,1,6,\"#ENDSECTION(2)\",\"\") 17\n";

const char kSection1[] =
    "0\t1\t<epsilon>\t4\t0\n"
    "1\t2\tje\t5\t0\n"
    "2\t3\tsuis\t0\t0\n"
    "3\t100\n"
    "1\t3\t<joker>\t5\t100\n"
    "3\t4\tmerci\t6\t0\n"
    "4\t100\n"
    "3\t4\t<joker>\t6\t100\n"
    "4\t5\t<epsilon>\t7\t0\n"
    "5\n"
    "5\t6\trouge\t8\t0\n"
    "6\t5\t<epsilon>\t0\t0\n"
    "6\t100\n"
    "5\t7\tfini\t9\t0\n"
    "7\t5\t<epsilon>\t0\t0\n"
    "7\t100\n"
    "7\t8\t<epsilon>\t10\t0\n"
    "8\t100\n"
    "8\t9\t<epsilon>\t11\t0\n"
    "9\t10\t<epsilon>\t12\t0\n"
    "10\n";

const char kSection2[] =
    "0\t1\t<epsilon>\t11\t0\n"
    "1\t2\tun\t15\t0\n"
    "2\t3\tdeux\t0\t0\n"
    "2\t3\t<epsilon>\t0\t10\n"
    "3\t4\ttrois\t0\t0\n"
    "4\t2\tun\t15\t0\n"
    "4\t100\n"
    "1\t4\t<joker>\t15\t100\n"
    "4\t5\t<epsilon>\t16\t0\n"
    "5\t100\n"
    "5\t6\t<epsilon>\t17\t0\n"
    "6\t7\t<epsilon>\t12\t0\n"
    "7\n";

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

class EndToEnd : public ::testing::Test {
 protected:
  // The models are built once: each section's transducer with the outputs
  // that are not actions of that section relabelled to epsilon
  // ("_strings"), the raw section 2 transducer, and a model whose only path
  // outputs action 5 without reading a word.
  static void SetUpTestSuite() {
    models_ = new ScratchDir;
    const ScratchDir &m = *models_;
    write_file(m / "dico_word.txt", kWordTable);
    write_file(m / "dico_action.txt", kActionTable);
    write_file(m / "section1.txt", kSection1);
    write_file(m / "section2.txt", kSection2);
    write_file(m / "pairs1.txt", "4 0\n12 0\n");
    write_file(m / "pairs2.txt", "11 0\n12 0\n");
    write_file(m / "epsilon.txt", "0\t1\t<epsilon>\t5\t0\n1\n");
    const std::string bin = std::string(FST_BIN_DIR) + "/";
    const std::string dir = m.path().string() + "/";
    const std::string compile =
        bin + "fstcompile --isymbols=" + dir + "dico_word.txt ";
    const std::string commands[] = {
        compile + dir + "section1.txt | " + bin + "fstrelabel --relabel_opairs=" +
            dir + "pairs1.txt > " + dir + "section1_strings.fst",
        compile + dir + "section2.txt | " + bin + "fstrelabel --relabel_opairs=" +
            dir + "pairs2.txt > " + dir + "section2_strings.fst",
        compile + dir + "section2.txt > " + dir + "section2.fst",
        compile + dir + "epsilon.txt > " + dir + "epsilon.fst",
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

  RunResult run(const std::string &fst, const std::string &section,
                const std::string &action = model("dico_action.txt"),
                const std::string &dico = model("dico_word.txt")) {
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
  RunResult r = run(model("section1_strings.fst"), "1");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kSection1Phrases);
  EXPECT_EQ(r.err, "");

  r = run(model("section2_strings.fst"), "2");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kSection2Phrases);
}

TEST_F(EndToEnd, TemporaryFilesHoldTheLastActionsData) {
  RunResult r = run(model("section2_strings.fst"), "2");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(read_file(work_ / "temp.tmp"),
            "0\t0\t15\n0\t0\t16\n0\t1\t17\n1\n");
  EXPECT_GT(fs::file_size(work_ / "temp.fst"), 0u);
  // The best path of the last action, printed with the words' spelling.
  const std::string words = read_file(work_ / "temp.fst.txt");
  EXPECT_NE(words.find("\tun\t"), std::string::npos) << words;
  EXPECT_NE(words.find("\ttrois\t"), std::string::npos) << words;
}

TEST_F(EndToEnd, WarningWhereTheModelHasNoWords) {
  // An action that no path of the model outputs.
  const std::string extended = work_ / "extended_action.txt";
  write_file(extended, std::string(kActionTable) +
                           "action(2,9,9,\"orphan\",\"\") 18\n");
  RunResult r = run(model("section2_strings.fst"), "2", extended);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string(kSection2Phrases) +
                       "action(2,9,9,\"orphan\",\"\")\tWARNING\n");

  // The raw section transducer: every path first outputs section 1's
  // end-of-section action, which the acceptor refuses.
  r = run(model("section2.fst"), "2");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "action(2,1,4,\"x\",\"un_deux_trois\")\tWARNING\n"
            "action(2,1,5,\"#ENDSEQUENCE(1)\",\"\")\tWARNING\n"
            "action(2,1,6,\"#ENDSECTION(2)\",\"\")\tWARNING\n");

  // A best path that reads no word.
  r = run(model("epsilon.fst"), "1");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            "action(1,1,0,\"nom\",\"je_suis\")\tWARNING");
  EXPECT_EQ(r.err, "");
}

TEST_F(EndToEnd, MissingModelGivesWarningsAndTheToolsComplaints) {
  RunResult r = run(work_ / "no_such_model.fst", "2");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "action(2,1,4,\"x\",\"un_deux_trois\")\tWARNING\n"
            "action(2,1,5,\"#ENDSEQUENCE(1)\",\"\")\tWARNING\n"
            "action(2,1,6,\"#ENDSECTION(2)\",\"\")\tWARNING\n");
  EXPECT_NE(r.err.find("no_such_model.fst"), std::string::npos) << r.err;
}

TEST_F(EndToEnd, SectionWithoutActionTouchesNothing) {
  RunResult r = run(model("section1_strings.fst"), "3");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::is_empty(work_.path()));
}

TEST_F(EndToEnd, PathsReachTheToolsUnchanged) {
  // Folder and file names that a shell would otherwise split, expand or
  // run; none of them may create the "pwned" files.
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
    fs::copy_file(model("section1_strings.fst"), fst);
    fs::copy_file(model("dico_word.txt"), dico);
    RunResult r = run(fst, "1", model("dico_action.txt"), dico);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kSection1Phrases);
    EXPECT_EQ(r.err, "");
    for (const char *pwned : {"pwned1", "pwned2", "pwned3", "pwned4"}) {
      EXPECT_FALSE(fs::exists(work_ / pwned)) << pwned;
    }
  }
}

TEST_F(EndToEnd, FatalErrorsEndWithStatusOne) {
  RunResult r = run_program(SLU_ACTION_STRINGS, {}, work_.path().string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ERREUR : bad syntax, check '-h' \n");

  // The acceptor can't be written: nothing on standard output.
  fs::create_directory(work_ / "temp.tmp");
  r = run(model("section1_strings.fst"), "1");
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

// The same grammar written in the markup, compiled by slu_compile, with the
// strings models that slu_make_model builds from the compiler's files.
TEST(CompiledGrammar, PhrasesOfEverySection) {
  ScratchDir dir;
  const std::string grammar =
      "<grammar>\n"
      "<section id=\"1\" action_start=\"ouvrir\" start=\"bonjour\" "
      "action_end=\"fermer\" end=\"au revoir\">\n"
      "  <sequence ordre=\"strict\" action=\"accueil\">\n"
      "    <keyword action=\"nom\">je suis</keyword>\n"
      "    <keyword action=\"#end\">merci</keyword>\n"
      "  </sequence>\n"
      "  <sequence ordre=\"variable\">\n"
      "    <keyword action=\"couleur\">rouge</keyword>\n"
      "    <keyword action=\"#end\">fini</keyword>\n"
      "  </sequence>\n"
      "</section>\n"
      "<section id=\"2\" action_start=\"s2\" start=\"deux\" "
      "action_end=\"e2\" end=\"stop\">\n"
      "  <sequence ordre=\"strict\" repetition=\"oui\">\n"
      "    <keyword action=\"x\">un deux trois</keyword>\n"
      "  </sequence>\n"
      "</section>\n"
      "</grammar>\n";
  const std::string prefix = dir / "g";
  const RunResult compiled =
      run_program(SLU_COMPILE, {"-prefix", prefix}, dir.path().string(), grammar);
  ASSERT_EQ(compiled.status, 0) << compiled.err;

  const RunResult built = run_program(SLU_MAKE_MODEL, {"-prefix", prefix}, dir.path().string());
  ASSERT_EQ(built.status, 0) << built.err;

  std::string phrases;
  for (int section : {1, 2}) {
    const std::string id = std::to_string(section);
    const std::string model = prefix + "_section" + id + "_strings.fst";
    ScratchDir work;
    RunResult r = run_program(
        SLU_ACTION_STRINGS,
        {"-action", prefix + "_dico_action.txt", "-fst", model, "-dico",
         prefix + "_dico_word.txt", "-section", id},
        work.path().string());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    phrases += r.out;
  }
  EXPECT_EQ(phrases,
            std::string(kSection1Phrases) +
                "action(2,1,4,\"x\",\"un_deux_trois\")\tun deux trois\n"
                "action(2,1,5,\"#ENDSEQUENCE(1)\",\"\")\tun deux trois\n"
                "action(2,1,6,\"#ENDSECTION(2)\",\"\")\tun deux trois\n");
}

}  // namespace

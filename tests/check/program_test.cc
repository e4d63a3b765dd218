// slu_check run as a program: exit statuses, the compiler's errors on
// their lines, drawings that render, and the example phrases of every
// example grammar (which check clean) as slu_action_strings prints them.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::run_program;
using test_support::RunResult;
using test_support::ScratchDir;
using test_support::write_file;

// Every test grammar begins with this opening: a section and a sequence with ordre "variable",
// left unclosed, to which the keyword texts below are appended.
const char kSection[] =
    "<section id=\"1\" action_start=\"hi\" start=\"hello\" action_end=\"bye\" end=\"goodbye\">\n"
    "<sequence ordre=\"variable\">\n";
// Two keywords, the second with action "#end". After kSection, the check reports 4 actions, and
// kWarning's extra keyword raises that to 5.
const char kClean[] =
    "<keyword action=\"pizza\">a margherita</keyword>\n"
    "<keyword action=\"#end\">that is all</keyword>\n";
// A warning (an overlap) and nothing else.
const char kWarning[] =
    "<keyword action=\"switch\">on</keyword>\n"
    "<keyword action=\"lights\">turn on the lights</keyword>\n"
    "<keyword action=\"#end\">that is all</keyword>\n";
// An error (an unreachable keyword).
const char kError[] =
    "<keyword action=\"nothing\"></keyword>\n"
    "<keyword action=\"#end\">that is all</keyword>\n";

// Splits on '\n' with getline, so a trailing newline adds no empty last element and empty text
// gives an empty vector. That is why callers test out.empty() before calling back().
std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Each run starts in the scratch folder, so the file names in the cases resolve there.
TEST(Program, ExitStatuses) {
  ScratchDir dir;
  write_file(dir / "clean.xml", kSection + std::string(kClean));
  write_file(dir / "warning.xml", kSection + std::string(kWarning));
  write_file(dir / "error.xml", kSection + std::string(kError));
  // One command line with its expected exit status, the last line of stdout ("" when stdout is
  // empty) and the whole of stderr.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string last_line;  // of stdout
    // Whole stderr, compared exactly.
    std::string err;
  } cases[] = {
      {{"clean.xml"}, 0, "clean.xml: 0 errors, 0 warnings in 1 section, 4 actions", ""},
      {{"--strict", "clean.xml"}, 0, "clean.xml: 0 errors, 0 warnings in 1 section, 4 actions", ""},
      {{"warning.xml"}, 0, "warning.xml: 0 errors, 1 warning in 1 section, 5 actions", ""},
      {{"warning.xml", "--strict"}, 1, "warning.xml: 0 errors, 1 warning in 1 section, 5 actions", ""},
      {{"error.xml"}, 1, "error.xml: 1 error, 0 warnings in 1 section, 4 actions", ""},
      {{"missing.xml"}, 1, "", "ERREUR : can't open: missing.xml\n"},
      {{"."}, 1, "", "ERREUR : can't open: .\n"},
      {{}, 1, "", "ERREUR : bad command line: grammar is required\n"},
      {{"--color", "clean.xml"}, 1, "",
       "ERREUR : bad command line: The following argument was not expected: --color\n"},
  };
  for (const auto &c : cases) {
    const RunResult run = run_program(SLU_CHECK, c.args, dir.path().string());
    // The printed argument list labels a failing case.
    const std::string name = testing::PrintToString(c.args);
    EXPECT_EQ(run.status, c.status) << name << run.err;
    EXPECT_EQ(run.err, c.err) << name;
    const std::vector<std::string> out = lines(run.out);
    // An empty stdout compares as "", which matches the cases that expect no report.
    EXPECT_EQ(out.empty() ? "" : out.back(), c.last_line) << name;
  }

  // A drawing folder that can't be made: the file that can't be written.
  const RunResult draw = run_program(SLU_CHECK, {"--draw", "clean.xml", "clean.xml"}, dir.path().string());
  // The existing file clean.xml is given as the drawing folder, so writing
  // clean.xml/clean_section0.svg inside it fails. Only the last line of stderr is compared.
  EXPECT_EQ(draw.status, 1);
  EXPECT_EQ(draw.out, "");
  EXPECT_EQ(lines(draw.err).back(), "ERREUR : can't write in: clean.xml/clean_section0.svg");

  // No dot on the PATH.
  fs::create_directory(dir / "no_tools");
  // env starts slu_check with a PATH holding only an empty folder, so no dot can be found when
  // drawing.
  const RunResult no_dot = run_program(
      "env", {"PATH=" + (dir / "no_tools"), SLU_CHECK, "--draw", "drawings", "clean.xml"},
      dir.path().string());
  EXPECT_EQ(no_dot.status, 1);
  EXPECT_EQ(no_dot.out, "");
  EXPECT_EQ(no_dot.err, "ERREUR : can't run: dot\n");

  // With --strict, the warning gives status 1 both as the exit status and as the report's "status"
  // field.
  const RunResult json = run_program(SLU_CHECK, {"--json", "--strict", "warning.xml"}, dir.path().string());
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(nlohmann::json::parse(json.out)["status"], 1);

  // The help text names the --draw option and ends with an example command line.
  const RunResult help = run_program(SLU_CHECK, {"--help"}, dir.path().string());
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--draw DIR"), std::string::npos) << help.out;
  EXPECT_EQ(lines(help.out).back(), "  slu_check --phrases --draw drawings examples/pizzeria.xml");
}

// A model built earlier, given by its prefix: checked when its tables are
// the grammar's, refused when it was built from another version of it.
TEST(Program, AModelGivenByItsPrefixMustBeTheGrammars) {
  ScratchDir dir;
  write_file(dir / "clean.xml", kSection + std::string(kClean));
  write_file(dir / "edited.xml", kSection + std::string(kWarning));
  // Builds the model under the prefix out/clean; the refusal cases below show its file name as
  // out/clean_model.fst.
  ASSERT_EQ(run_program(SLU_MAKE_MODEL, {"--grammar", "clean.xml", "-prefix", "out/clean"},
                        dir.path().string()).status, 0);
  const struct {
    std::string grammar, model;
    int status;
    std::string last_line, err;
  } cases[] = {
      {"clean.xml", "out/clean", 0, "clean.xml: 0 errors, 0 warnings in 1 section, 4 actions", ""},
      {"edited.xml", "out/clean", 1, "",
       "ERREUR : not the model of edited.xml: out/clean_model.fst\n"},
      {"clean.xml", "out/none", 1, "", "ERREUR : can't open: out/none_model.fst\n"},
  };
  for (const auto &c : cases) {
    const RunResult run = run_program(SLU_CHECK, {"--model", c.model, c.grammar}, dir.path().string());
    EXPECT_EQ(run.status, c.status) << c.grammar << run.err;
    EXPECT_EQ(run.err, c.err) << c.grammar;
    const std::vector<std::string> out = lines(run.out);
    EXPECT_EQ(out.empty() ? "" : out.back(), c.last_line) << c.grammar;
  }
}

// A grammar the compiler refuses: its message as slu_compile writes it,
// without "ERREUR : ", on its line, with status 1 and nothing on stderr; in
// the JSON report, a finding outside sections.
TEST(Program, CompilerErrorsStandOnTheirGrammarLines) {
  ScratchDir dir;
  const std::string bad_ordre =
      "<section id=\"1\" action_start=\"hi\" start=\"hello\" action_end=\"bye\" end=\"goodbye\">\n"
      "<sequence ordre=\"random\">\n";
  const std::string no_end = kSection + std::string("<keyword action=\"pizza\">a margherita</keyword>\n");
  const std::string bad_id =
      "<grammar>\n<section id=\"x\" action_start=\"a\" start=\"b\" action_end=\"c\" end=\"d\">\n";
  const struct {
    std::string grammar;
    int line;
  } cases[] = {{bad_ordre, 2}, {no_end, 2}, {bad_id, 2}};
  for (const auto &c : cases) {
    write_file(dir / "g.xml", c.grammar);
    // The grammar text goes to slu_compile as its fourth argument, while g.xml on disk is what
    // slu_check reads.
    const RunResult compiled = run_program(SLU_COMPILE, {"-prefix", "out"}, dir.path().string(), c.grammar);
    ASSERT_EQ(compiled.status, 1) << c.grammar;
    // Everything after the first space. From "ERREUR:X" that leaves the message; from "ERREUR : X"
    // it leaves ": X", which the next line trims.
    std::string message = compiled.err.substr(compiled.err.find(' ') + 1);  // after "ERREUR:"
    if (message.rfind(": ", 0) == 0) message.erase(0, 2);                    // "ERREUR : "
    // Drops trailing spaces and newlines. For example, "ERREUR : X \n" ends as "X".
    message.erase(message.find_last_not_of(" \n") + 1);

    const RunResult checked = run_program(SLU_CHECK, {"g.xml"}, dir.path().string());
    EXPECT_EQ(checked.status, 1) << c.grammar;
    EXPECT_EQ(checked.err, "") << c.grammar;
    // The summary counts 0 sections and 0 actions because the compiler stopped.
    EXPECT_EQ(checked.out, "g.xml:" + std::to_string(c.line) + ": error: " + message +
                               "\ng.xml: 1 error, 0 warnings in 0 sections, 0 actions\n");

    const RunResult json = run_program(SLU_CHECK, {"--json", "g.xml"}, dir.path().string());
    EXPECT_EQ(json.status, 1);
    const nlohmann::json report = nlohmann::json::parse(json.out);
    EXPECT_EQ(report["status"], 1);
    EXPECT_EQ(report["errors"], 1);
    // Exactly one finding, of kind "compile", carrying the same line and message as the text
    // report.
    EXPECT_EQ(report["findings"],
              nlohmann::json::array({{{"line", c.line},
                                      {"severity", "error"},
                                      {"kind", "compile"},
                                      {"message", message}}}));
  }
}

// Whether the signal is ignored here, and so in the programs started.
bool ignored(int signal_number) {
  // A null new action makes sigaction only read the current disposition. Ignored signals stay
  // ignored across exec, so a child could not be ended by one.
  struct sigaction action {};
  return sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

// slu_check's private folder goes whatever ends the run: a signal while dot
// draws (the dot found first on the PATH sends it to slu_check), or a
// failed allocation.
TEST(Program, ThePrivateFolderGoesWhateverEndsTheRun) {
  ScratchDir dir;
  write_file(dir / "clean.xml", kSection + std::string(kClean));
  fs::create_directory(dir.path() / "tmp");
  fs::create_directory(dir.path() / "bin");
  // The fake dot sends the signal named in SIGNAL to its parent, which is slu_check since
  // slu_check starts dot.
  write_file(dir / "bin/dot", "#!/bin/sh\nkill -s \"$SIGNAL\" $PPID\n");
  // owner_all includes execute, so the script can run as dot.
  fs::permissions(dir / "bin/dot", fs::perms::owner_all);
  // TMPDIR points into dir/tmp, so slu_check's private folder is made there and can be checked
  // empty afterwards.
  const std::string tmpdir = "TMPDIR=" + dir / "tmp";
  const struct {
    const char *name;
    int number;
  } signals[] = {{"HUP", SIGHUP}, {"INT", SIGINT}, {"QUIT", SIGQUIT}, {"TERM", SIGTERM}};
  for (const auto &signal : signals) {
    // bin comes first on the PATH, so the fake dot is found before any real one, and the rest of
    // PATH still finds env's other needs.
    const RunResult run = run_program(
        "env", {std::string("SIGNAL=") + signal.name, tmpdir,
                "PATH=" + dir / "bin" + ":" + std::getenv("PATH"), SLU_CHECK, "--draw", "d",
                "clean.xml"},
        dir.path().string());
    if (!ignored(signal.number)) {
      // The test expects status -1 for a run ended by the signal. When the signal is ignored here,
      // slu_check inherits that and runs on, so only the folder check applies.
      EXPECT_EQ(run.status, -1) << signal.name << ": not ended by it";
    }
    // Whatever ended the run, nothing of the private folder may remain.
    EXPECT_TRUE(fs::is_empty(dir.path() / "tmp")) << signal.name;
  }

#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit does not apply to AddressSanitizer's memory";
#else
  // A keyword of 3,000 times one word: checking it needs some 300 MB.
  std::string words = "a";
  // 3,000 words in all: "a" followed by 2,999 " a".
  for (int i = 1; i < 3000; ++i) words += " a";
  write_file(dir / "big.xml", kSection + ("<keyword action=\"#end\">" + words + "</keyword>\n"));
  // sh applies the limit and then execs slu_check, which keeps it. "$0" is SLU_CHECK, the argument
  // after the -c script. 40000 KiB is about 39 MB, far below the roughly 300 MB needed, so the
  // allocation fails.
  const RunResult run = run_program(
      "env", {tmpdir, "sh", "-c", "ulimit -v 40000 && exec \"$0\" big.xml", SLU_CHECK},
      dir.path().string());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ERREUR : not enough memory to check: big.xml\n");
  // The private folder is removed after the allocation failure too.
  EXPECT_TRUE(fs::is_empty(dir.path() / "tmp"));
#endif
}

// Drawings are made without following a link that stands at their name,
// and a temporary folder whose path begins with '-' is no option for dot.
TEST(Program, DrawingsNeitherFollowLinksNorReadPathsAsOptions) {
  const struct {
    const char *name;
    const char *tmpdir;
  } cases[] = {{"link_at_a_drawing", "TMPDIR=."}, {"temporary_folder_like_an_option", "TMPDIR=-V"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    write_file(dir / "g.xml", kSection + std::string(kClean));
    write_file(dir / "victim", "keep");
    fs::create_directory(dir.path() / "d");
    // A link at the first drawing's name points to victim. Following it would overwrite victim's
    // "keep".
    fs::create_symlink("../victim", dir.path() / "d/g_section0.svg");
    // The "-V" folder exists, so temporary files can be made under that TMPDIR.
    fs::create_directory(dir.path() / "-V");
    const RunResult run =
        run_program("env", {c.tmpdir, SLU_CHECK, "--draw", "d", "g.xml"}, dir.path().string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(dir / "victim"), "keep");
    for (const char *name : {"d/g_section0.svg", "d/g_section1.svg", "d/g_section1_exit.svg"}) {
      // The link has been replaced by a regular drawing, not written through.
      EXPECT_FALSE(fs::is_symlink(dir.path() / name)) << name;
      EXPECT_NE(read_file(dir / name).find("<svg"), std::string::npos) << name;
    }
    // Temporaries under "-V" are gone too.
    EXPECT_TRUE(fs::is_empty(dir.path() / "-V"));
  }
}

// The width and height of a PNG image, from its header.
std::pair<unsigned, unsigned> png_size(const std::string &png) {
  // Reads four bytes at the offset as an unsigned number, most significant byte first.
  auto big_endian = [&png](std::size_t at) {
    unsigned value = 0;
    for (std::size_t i = at; i < at + 4; ++i) value = value << 8 | static_cast<unsigned char>(png[i]);
    return value;
  };
  // A PNG begins with a byte and then "PNG", and its IHDR chunk holds the width at byte 16 and the
  // height at byte 20. Shorter or foreign data gives {0, 0}, which fails the size checks below.
  if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return {0, 0};
  return {big_endian(16), big_endian(20)};
}

// Every transducer drawn, words and the keywords' actions on the arcs,
// texts that DOT would read as its own escaped, and a drawing that renders
// to a picture large enough to read without zooming.
TEST(Program, DrawsEveryTransducerAsSvgThatRenders) {
  ScratchDir dir;
  // pizzeria.xml plus a section with id "03" whose keyword holds double quotes, a backslash and
  // braces, to test escaping.
  const std::string grammar =
      read_file(std::string(EXAMPLES_DIR) + "/pizzeria.xml") +
      "<section id=\"03\" action_start=\"odd\" start=\"say\" action_end=\"out\" end=\"stop\">\n"
      "<sequence ordre=\"strict\">\n"
      "<keyword action=\"quote\">say \"hi\\n\" {x}</keyword>\n";
  write_file(dir / "g.xml", grammar);
  const RunResult run = run_program(SLU_CHECK, {"--draw", "drawings", "g.xml"}, dir.path().string());
  ASSERT_EQ(run.status, 0) << run.err << run.out;

  std::set<std::string> names;
  for (const auto &entry : fs::directory_iterator(dir.path() / "drawings"))
    names.insert(entry.path().filename().string());
  // Section id "03" is drawn as g_section03.svg, while its exit drawing is g_section3_exit.svg.
  EXPECT_EQ(names, (std::set<std::string>{"g_section0.svg", "g_section1.svg", "g_section1_exit.svg",
                                          "g_section2.svg", "g_section2_exit.svg", "g_section03.svg",
                                          "g_section3_exit.svg"}));
  const std::string section1 = read_file(dir / "drawings/g_section1.svg");
  // Arc labels read input:output or a lone word. '<' and '>' appear as &lt; and &gt; in the SVG
  // text.
  for (const char *label :
       {">a:pizza<", ">lemonade<", ">that:#end<", ">&lt;joker&gt;:size/100<",
        ">&lt;epsilon&gt;:#ENDSEQUENCE(1)<", ">&lt;epsilon&gt;:close<", ">13/100<"})
    EXPECT_NE(section1.find(label), std::string::npos) << label;
  EXPECT_NE(read_file(dir / "drawings/g_section0.svg").find(">hello:greet<"), std::string::npos);
  EXPECT_NE(read_file(dir / "drawings/g_section2_exit.svg").find(">goodbye:paid<"), std::string::npos);
  // The quotes come out as &quot;, and the backslash-n stays as two literal characters.
  EXPECT_NE(read_file(dir / "drawings/g_section03.svg").find(">&quot;hi\\n&quot;<"), std::string::npos);

  // rsvg-convert renders the SVG to a PNG, whose header gives the picture size.
  const RunResult png = run_program("rsvg-convert", {"drawings/g_section1.svg", "-o", "s1.png"},
                                    dir.path().string());
  ASSERT_EQ(png.status, 0) << png.err;
  const auto [width, height] = png_size(read_file(dir / "s1.png"));
  EXPECT_GT(width, 1000u);
  EXPECT_LT(width, 20000u);
  EXPECT_GT(height, 200u);
  // The picture must be wider than it is tall.
  EXPECT_LT(height, width);
}

// The example phrase of every action of every example grammar, as
// slu_action_strings prints it from slu_make_model's strings models.
TEST(Program, PhrasesAreThoseOfSluActionStrings) {
  ScratchDir dir;
  for (const auto &entry : fs::directory_iterator(EXAMPLES_DIR)) {
    if (entry.path().extension() != ".xml") continue;
    const std::string name = entry.path().stem().string();
    const std::string grammar = read_file(entry.path().string());
    // Compiles each example into the scratch folder under its own name, and slu_make_model then
    // builds the strings models from that prefix.
    ASSERT_EQ(run_program(SLU_COMPILE, {"-prefix", name}, dir.path().string(), grammar).status, 0);
    ASSERT_EQ(run_program(SLU_MAKE_MODEL, {"-prefix", name}, dir.path().string()).status, 0);

    const RunResult checked = run_program(SLU_CHECK, {"--phrases", entry.path().string()}, dir.path().string());
    // The examples check clean.
    EXPECT_EQ(checked.status, 0) << checked.out;
    // The summary line reports no errors and no warnings.
    EXPECT_NE(lines(checked.out).back().find(": 0 errors, 0 warnings in "), std::string::npos)
        << checked.out;
    std::string from_check;
    for (const std::string &line : lines(checked.out)) {
      const std::size_t at = line.find(": phrase: ");
      // 10 is the length of ": phrase: ", so only the phrase itself is kept.
      if (at != std::string::npos) from_check += line.substr(at + 10) + "\n";
    }
    std::string from_strings;
    // Sections are numbered from 1 and read until the first one with no strings model, so section
    // 0 is never asked for.
    for (int section = 1;; ++section) {
      const std::string model = name + "_section" + std::to_string(section) + "_strings.fst";
      if (!fs::exists(dir / model)) break;
      const RunResult strings = run_program(
          SLU_ACTION_STRINGS,
          {"-action", name + "_dico_action.txt", "-fst", model, "-dico", name + "_dico_word.txt",
           "-section", std::to_string(section)},
          dir.path().string());
      ASSERT_EQ(strings.status, 0) << strings.err;
      from_strings += strings.out;
    }
    EXPECT_FALSE(from_strings.empty()) << name;
    // Both lists must match in content and order.
    EXPECT_EQ(from_check, from_strings) << name;
  }
}

}  // namespace

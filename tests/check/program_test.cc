// slu_check run as a program: exit statuses, the compiler's errors as
// slu_compile writes them, drawings that render, and the example phrases
// of every example grammar as slu_action_strings prints them.
#include <cstdio>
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

const char kSection[] =
    "<section id=\"1\" action_start=\"hi\" start=\"hello\" action_end=\"bye\" end=\"goodbye\">\n"
    "<sequence ordre=\"variable\">\n";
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

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(Program, ExitStatuses) {
  ScratchDir dir;
  write_file(dir / "clean.xml", kSection + std::string(kClean));
  write_file(dir / "warning.xml", kSection + std::string(kWarning));
  write_file(dir / "error.xml", kSection + std::string(kError));
  const struct {
    std::vector<std::string> args;
    int status;
    std::string last_line;  // of stdout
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
    const std::string name = testing::PrintToString(c.args);
    EXPECT_EQ(run.status, c.status) << name << run.err;
    EXPECT_EQ(run.err, c.err) << name;
    const std::vector<std::string> out = lines(run.out);
    EXPECT_EQ(out.empty() ? "" : out.back(), c.last_line) << name;
  }

  // A drawing folder that can't be made: dot's complaint, then the file.
  const RunResult draw = run_program(SLU_CHECK, {"--draw", "clean.xml", "clean.xml"}, dir.path().string());
  EXPECT_EQ(draw.status, 1);
  EXPECT_EQ(draw.out, "");
  EXPECT_EQ(lines(draw.err).back(), "ERREUR : can't write in: clean.xml/clean_section0.svg");

  // No dot on the PATH.
  fs::create_directory(dir / "no_tools");
  const RunResult no_dot = run_program(
      "env", {"PATH=" + (dir / "no_tools"), SLU_CHECK, "--draw", "drawings", "clean.xml"},
      dir.path().string());
  EXPECT_EQ(no_dot.status, 1);
  EXPECT_EQ(no_dot.out, "");
  EXPECT_EQ(no_dot.err, "ERREUR : can't run: dot\n");

  const RunResult json = run_program(SLU_CHECK, {"--json", "--strict", "warning.xml"}, dir.path().string());
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(nlohmann::json::parse(json.out)["status"], 1);

  const RunResult help = run_program(SLU_CHECK, {"--help"}, dir.path().string());
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--draw DIR"), std::string::npos) << help.out;
  EXPECT_EQ(lines(help.out).back(), "  slu_check --phrases --draw drawings examples/pizzeria.xml");
}

// A grammar the compiler refuses gives exactly what slu_compile writes, with
// its status, and nothing on stdout.
TEST(Program, CompilerErrorsAsSluCompileWritesThem) {
  ScratchDir dir;
  const std::string bad_ordre =
      "<section id=\"1\" action_start=\"hi\" start=\"hello\" action_end=\"bye\" end=\"goodbye\">\n"
      "<sequence ordre=\"random\">\n";
  const std::string no_end = kSection + std::string("<keyword action=\"pizza\">a margherita</keyword>\n");
  const std::string bad_id = "<section id=\"x\" action_start=\"a\" start=\"b\" action_end=\"c\" end=\"d\">\n";
  for (const std::string &grammar : {bad_ordre, no_end, bad_id}) {
    write_file(dir / "g.xml", grammar);
    const RunResult compiled = run_program(SLU_COMPILE, {"-prefix", "out"}, dir.path().string(), grammar);
    const RunResult checked = run_program(SLU_CHECK, {"g.xml"}, dir.path().string());
    ASSERT_EQ(compiled.status, 1) << grammar;
    EXPECT_EQ(checked.status, 1) << grammar;
    EXPECT_EQ(checked.err, compiled.err) << grammar;
    EXPECT_EQ(checked.out, "") << grammar;
  }
}

// The width and height of a PNG image, from its header.
std::pair<unsigned, unsigned> png_size(const std::string &png) {
  auto big_endian = [&png](std::size_t at) {
    unsigned value = 0;
    for (std::size_t i = at; i < at + 4; ++i) value = value << 8 | static_cast<unsigned char>(png[i]);
    return value;
  };
  if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return {0, 0};
  return {big_endian(16), big_endian(20)};
}

// Every transducer drawn, words and the keywords' actions on the arcs,
// texts that DOT would read as its own escaped, and a drawing that renders
// to a picture large enough to read without zooming.
TEST(Program, DrawsEveryTransducerAsSvgThatRenders) {
  ScratchDir dir;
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
  EXPECT_EQ(names, (std::set<std::string>{"g_section0.svg", "g_section1.svg", "g_section1_exit.svg",
                                          "g_section2.svg", "g_section2_exit.svg", "g_section03.svg",
                                          "g_section3_exit.svg"}));
  const std::string section1 = read_file(dir / "drawings/g_section1.svg");
  for (const char *label : {">a:pizza<", ">lemonade<", ">that:#end<", ">&lt;joker&gt;:size/100<",
                            ">&lt;epsilon&gt;:#ENDSEQUENCE(1)<", ">&lt;epsilon&gt;:close<", ">14/100<"})
    EXPECT_NE(section1.find(label), std::string::npos) << label;
  EXPECT_NE(read_file(dir / "drawings/g_section0.svg").find(">hello:greet<"), std::string::npos);
  EXPECT_NE(read_file(dir / "drawings/g_section2_exit.svg").find(">goodbye:paid<"), std::string::npos);
  EXPECT_NE(read_file(dir / "drawings/g_section03.svg").find(">&quot;hi\\n&quot;<"), std::string::npos);

  const RunResult png = run_program("rsvg-convert", {"drawings/g_section1.svg", "-o", "s1.png"},
                                    dir.path().string());
  ASSERT_EQ(png.status, 0) << png.err;
  const auto [width, height] = png_size(read_file(dir / "s1.png"));
  EXPECT_GT(width, 1000u);
  EXPECT_LT(width, 20000u);
  EXPECT_GT(height, 200u);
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
    ASSERT_EQ(run_program(SLU_COMPILE, {"-prefix", name}, dir.path().string(), grammar).status, 0);
    ASSERT_EQ(run_program(SLU_MAKE_MODEL, {"-prefix", name}, dir.path().string()).status, 0);

    const RunResult checked = run_program(SLU_CHECK, {"--phrases", entry.path().string()}, dir.path().string());
    std::string from_check;
    for (const std::string &line : lines(checked.out)) {
      const std::size_t at = line.find(": phrase: ");
      if (at != std::string::npos) from_check += line.substr(at + 10) + "\n";
    }
    std::string from_strings;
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
    EXPECT_EQ(from_check, from_strings) << name;
  }
}

}  // namespace

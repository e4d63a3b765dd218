// The compile as a library call: its input lines from a stream or from
// memory, and again after a failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "slu_compile.h"
#include "test_support.h"

namespace {

using namespace slu::internal::compiler;

namespace fs = std::filesystem;

// The two-section fixture grammar.
std::string fixture() {
  static const std::string text = test_support::read_file(TWO_SECTIONS_GRAMMAR);
  EXPECT_NE(text.find("<section id=\"2\""), std::string::npos) << TWO_SECTIONS_GRAMMAR;
  return text;
}

// A stream and a text in memory are cut into the same lines: at each line
// end, and after at most 7999 bytes; a NUL byte ends the line for the
// scanners but not for the cut.
TEST(ReadLine, StreamAndTextArriveInTheSameChunksOfAtMost7999Bytes) {
  std::string input(7999, 'a');
  input += "bc\n";
  input += std::string(7998, 'd') + "\n";  // 7999 bytes with its line end
  input += std::string("x\0y\n", 4);
  input += "last";
  const std::vector<std::string> expected = {
      std::string(7999, 'a'), "bc\n", std::string(7998, 'd') + "\n", "x",
      "last"};

  char buffer[slu::internal::kLineBuffer];
  std::vector<std::string> from_stream;
  std::FILE *in = fmemopen(&input[0], input.size(), "r");
  ASSERT_NE(in, nullptr);
  while (read_line(in, buffer)) from_stream.emplace_back(buffer);
  std::fclose(in);
  EXPECT_EQ(from_stream, expected);

  std::vector<std::string> from_text;
  std::size_t pos = 0;
  while (read_text_line(input, &pos, buffer)) from_text.emplace_back(buffer);
  EXPECT_EQ(from_text, expected);
  EXPECT_EQ(pos, input.size());
}

class CompileGrammar : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }

  // Every file of the folder `name` under dir_: its name without the
  // folder, and its content.
  std::map<std::string, std::string> files(const std::string &name) const {
    std::map<std::string, std::string> result;
    for (const auto &entry : fs::directory_iterator(dir_ / name))
      result[entry.path().filename().string()] = test_support::read_file(entry.path().string());
    return result;
  }
  std::string prefix(const std::string &name) const {
    fs::create_directories(dir_ / name);
    return (dir_ / name / "g").string();
  }

  test_support::ScratchDir folder_;
  const fs::path dir_ = folder_.path();
  slu::internal::Failure failure_;
};

TEST_F(CompileGrammar, StreamAndTextGiveTheSameFiles) {
  std::string grammar = fixture();
  std::FILE *in = fmemopen(&grammar[0], grammar.size(), "r");
  ASSERT_NE(in, nullptr);
  ASSERT_TRUE(compile_grammar(in, prefix("stream"), &failure_));
  std::fclose(in);
  ASSERT_TRUE(compile_grammar_text(fixture(), prefix("text"), &failure_));
  EXPECT_EQ(files("text"), files("stream"));
  EXPECT_EQ(files("text").size(), 9u);
}

TEST_F(CompileGrammar, AFailureLeavesNothingBehindForTheNextCompile) {
  // Fails in the middle of the second section, its dictionaries and
  // counters well advanced and its files open.
  std::string broken = fixture();
  broken.insert(broken.rfind("</section>"), "<sequence ordre=\"x\">\n");
  EXPECT_FALSE(compile_grammar_text(broken, prefix("again"), &failure_));
  EXPECT_EQ(failure_.message, "wrong value for attribut ordre:");
  EXPECT_EQ(failure_.detail, "<sequence ordre=\"x\">\n");
  // What was written before the failure is in the files, flushed.
  EXPECT_NE(files("again").at("g_section2.txt").find("\tun\t"), std::string::npos);

  ASSERT_TRUE(compile_grammar_text(fixture(), prefix("again"), &failure_));
  ASSERT_TRUE(compile_grammar_text(fixture(), prefix("fresh"), &failure_));
  EXPECT_EQ(files("again"), files("fresh"));
}

TEST_F(CompileGrammar, AnEmptyTextIsAnEmptyGrammar) {
  ASSERT_TRUE(compile_grammar_text("", prefix("empty"), &failure_));
  EXPECT_EQ(files("empty").at("g_section0.txt"), "0\n");
  EXPECT_EQ(files("empty").at("g_dico_word.txt"), "<epsilon> 0\n<joker> 1\n");
}

TEST_F(CompileGrammar, AnUnreadableStreamFailsWithItsName) {
  std::FILE *in = std::fopen(dir_.c_str(), "r");  // a folder: reads fail
  ASSERT_NE(in, nullptr);
  EXPECT_FALSE(compile_grammar(in, prefix("folder"), &failure_, "grammar.xml"));
  std::fclose(in);
  EXPECT_EQ(failure_.message, "can't read:");
  EXPECT_EQ(failure_.detail, "grammar.xml");
  EXPECT_EQ(files("folder").count("g_clean_tail.txt"), 0u);
}

}  // namespace

// Finding and reading the compiler's files: the sections of an action
// table, each section's transducer file in the prefix's folder, and the
// readers of the text formats.
#include <string>
#include <vector>

#include <fst/equal.h>
#include <gtest/gtest.h>

#include "compiler_files.h"
#include "model_test_support.h"

namespace {

using model_test::ScratchDir;
using model_test::write_file;
namespace fs = std::filesystem;

// Only change_section entries whose first argument reads as a whole nonzero integer name a
// section. Codes 3 and 5 (zero) are dropped, as are 7 (not a number), 9 (cut short) and the action
// entry 4, while the negative number at code 6 is kept.
TEST(SectionActions, EntryActionsWithANumberOtherThanZero) {
  const std::vector<slu::internal::ActionEntry> table = {
      {"<epsilon>", 0},
      {"<joker>", 1},
      {"change_section(1,\"ouvrir\",\"bonjour\")", 2},
      {"change_section(0,\"fermer\",\"au_revoir\")", 3},
      {"action(1,1,0,\"nom\",\"je_suis\")", 4},
      {"change_section(0,\"close\",\"\")", 5},
      {"change_section(-2,\"a\",\"b\")", 6},
      {"change_section(x,\"a\",\"b\")", 7},
      {"change_section(1,\"again\",\"b\")", 8},
      {"change_section(3", 9},
  };
  const slu::internal::SectionActions sections = slu::internal::section_actions(table);
  // Numbers come once each, in order of first appearance, so the repeat of section 1 at code 8
  // adds nothing here.
  EXPECT_EQ(sections.numbers, (std::vector<int>{1, -2}));
  // Every qualifying code, repeats included, maps to its section, so codes 2 and 8 both give 1.
  EXPECT_EQ(sections.section_of_code, (std::map<int, int>{{2, 1}, {6, -2}, {8, 1}}));
}

// The files of a folder, the section numbers asked for, and what
// find_section_files gives: the id texts, or the failure (where "P" stands
// for the prefix).
struct FindCase {
  // Names the instantiated test and is what PrintTo shows.
  const char *name;
  std::vector<std::string> files;  // names after the prefix
  std::vector<int> numbers;
  std::vector<std::string> ids;
  // An empty message means the case expects success; otherwise message and detail must match
  // exactly, after the prefix is put in.
  slu::internal::Failure failure;
};

// The id text is whatever stands between "_section" and ".txt" when it reads as an asked number,
// so "03", "03_exit", "1_strings", " 4", "+5" and "7x" are all taken. The exact exit name of an
// asked number is never a candidate, which is why only_the_exit_file fails. Files of numbers not
// asked for are ignored, and two candidates for one number fail with both paths named.
const FindCase kFindCases[] = {
    {"plain", {"_section0.txt", "_section1.txt", "_section1_exit.txt", "_section2.txt",
               "_section2_exit.txt", "_section1_strings.fst"},
     {1, 2}, {"1", "2"}, {}},
    {"id_text_with_zero", {"_section03.txt", "_section3_exit.txt"}, {3}, {"03"}, {}},
    {"id_text_like_an_exit_file", {"_section03_exit.txt", "_section3_exit.txt"}, {3},
     {"03_exit"}, {}},
    {"id_text_like_a_strings_model", {"_section1_strings.txt", "_section1_exit.txt"}, {1},
     {"1_strings"}, {}},
    {"blank_sign_and_tail", {"_section 4.txt", "_section+5.txt", "_section-6.txt", "_section7x.txt"},
     {4, 5, -6, 7}, {" 4", "+5", "-6", "7x"}, {}},
    {"stale_section_not_in_the_table", {"_section1.txt", "_section2.txt", "_section2_exit.txt"},
     {1}, {"1"}, {}},
    {"stale_file_beside_a_fresh_one", {"_section3.txt", "_section03.txt", "_section3_exit.txt"},
     {3}, {}, {"several section files for section 3:", "P_section03.txt P_section3.txt"}},
    {"missing_file", {"_section1.txt"}, {1, 2}, {}, {"can't open:", "P_section2.txt"}},
    {"only_the_exit_file", {"_section2_exit.txt"}, {2}, {}, {"can't open:", "P_section2.txt"}},
};

void PrintTo(const FindCase &c, std::ostream *out) { *out << c.name; }

class FindSectionFiles : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindSectionFiles, OneFilePerSection) {
  const FindCase &c = GetParam();
  ScratchDir dir;
  const std::string prefix = dir / "P";
  // Empty files are enough, since finding only goes by the names.
  for (const std::string &file : c.files) write_file(prefix + file, "");
  // Files of other prefixes in the same folder.
  for (const char *other : {"Q_section1.txt", "PP_section2.txt", "xP_section3.txt"})
    write_file(dir / other, "");

  std::vector<slu::internal::SectionFiles> sections;
  slu::internal::Failure failure;
  const bool found = slu::internal::find_section_files(prefix, c.numbers, &sections, &failure);
  if (!c.failure.message.empty()) {
    ASSERT_FALSE(found);
    std::string detail = c.failure.detail;
    // Each "P" in the expected detail becomes the real prefix; stepping by prefix.size() jumps
    // past the inserted text, whose own final "P" would otherwise be replaced again without end.
    for (std::size_t at = 0; (at = detail.find('P', at)) != std::string::npos; at += prefix.size())
      detail.replace(at, 1, prefix);
    EXPECT_EQ(failure.message, c.failure.message);
    EXPECT_EQ(failure.detail, detail);
    return;
  }
  ASSERT_TRUE(found) << failure.message << " " << failure.detail;
  ASSERT_EQ(sections.size(), c.ids.size());
  for (std::size_t i = 0; i < sections.size(); ++i) {
    // The exit path is always built from the number itself, not from the id text: for id "03" it
    // is P_section3_exit.txt.
    const std::string number = std::to_string(c.numbers[i]);
    EXPECT_EQ(sections[i].number, c.numbers[i]);
    EXPECT_EQ(sections[i].id_text, c.ids[i]);
    EXPECT_EQ(sections[i].transducer, prefix + "_section" + c.ids[i] + ".txt");
    EXPECT_EQ(sections[i].exit, prefix + "_section" + number + "_exit.txt");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FindSectionFiles, ::testing::ValuesIn(kFindCases),
                         [](const auto &test) { return std::string(test.param.name); });

// Each prefix is used as a literal path, so spaces, quotes, a leading dash, a newline and shell or
// glob characters must reach the file system unchanged; "trailing/" gives files named
// "_section05.txt" inside that folder.
TEST(FindSectionFilesPrefix, AnyPrefixWorks) {
  const std::string prefixes[] = {
      "with space/a b", "quote's/\"q\"", "v=2", "-lead", "new\nline/p\nq", "deep/er/p",
      "trailing/", "*?[x]{a,b}/$(x)`y`;z",
  };
  for (const std::string &name : prefixes) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    const std::string prefix = dir / name;
    // Prefixes with folder parts need those folders to exist before the files can be written.
    fs::create_directories(fs::path(prefix).parent_path());
    write_file(prefix + "_section05.txt", "");
    write_file(prefix + "_section5_exit.txt", "");
    std::vector<slu::internal::SectionFiles> sections;
    slu::internal::Failure failure;
    ASSERT_TRUE(slu::internal::find_section_files(prefix, {5}, &sections, &failure))
        << failure.detail;
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].transducer, prefix + "_section05.txt");
  }
  // A prefix without a folder part names files of the current folder.
  std::vector<slu::internal::SectionFiles> sections;
  slu::internal::Failure failure;
  // The detail is the bare file name, with no folder added in front.
  EXPECT_FALSE(slu::internal::find_section_files("no_such_prefix", {1}, &sections, &failure));
  EXPECT_EQ(failure.message, "can't open:");
  EXPECT_EQ(failure.detail, "no_such_prefix_section1.txt");
  // A folder that does not exist can't be listed.
  EXPECT_FALSE(slu::internal::find_section_files("no/such/folder/p", {1}, &sections, &failure));
  // Here the detail is the folder that could not be listed, not a section file.
  EXPECT_EQ(failure.detail, "no/such/folder");
}

// An empty file reads successfully and replaces the earlier text with nothing, while a missing
// path and a folder both fail the same way, with the path as detail.
TEST(ReadWholeFile, MissingFileAndFolderCantBeOpened) {
  ScratchDir dir;
  std::string text = "old";
  slu::internal::Failure failure;
  write_file(dir / "empty", "");
  EXPECT_TRUE(slu::internal::read_whole_file(dir / "empty", &text, &failure));
  EXPECT_EQ(text, "");
  for (const std::string &path : {dir / "missing", dir.path().string()}) {
    EXPECT_FALSE(slu::internal::read_whole_file(path, &text, &failure));
    EXPECT_EQ(failure.message, "can't open:");
    EXPECT_EQ(failure.detail, path);
  }
}

// Input labels are looked up in the word table, while with no output table the fourth field is
// taken as a number. In the trace, states 5, 7 and 9 become 0, 1 and 2, bonjour becomes label 2,
// and the line "7 100" makes state 1 final with weight 100.
TEST(CompileTextFst, WordsAsSymbolsAndNumbersAsOutputs) {
  slu::internal::Failure failure;
  const auto words =
      slu::internal::parse_symbol_table("<epsilon> 0\n<joker> 1\nbonjour 2\n", "w", &failure);
  ASSERT_TRUE(words);
  fst::StdVectorFst result;
  ASSERT_TRUE(
      slu::internal::compile_text_fst("5\t7\tbonjour\t12\t0\n7\t100\n7\t9\t<epsilon>\t3\n9\n", "t",
                                      words.get(), nullptr, &result, &failure));
  // States numbered in order of first appearance; the first line's is the start.
  EXPECT_TRUE(fst::Equal(result, model_test::text_fst("0\t1\t2\t12\n1\t100\n1\t2\t0\t3\n2\n")));
  // Empty text is not an error: it yields a transducer with no states.
  ASSERT_TRUE(slu::internal::compile_text_fst("", "t", words.get(), nullptr, &result, &failure));
  EXPECT_EQ(result.NumStates(), 0);
}

// Each text must fail with the same message and the name given, and must never stop quietly as if
// the text had ended.
TEST(CompileTextFst, DamagedTextIsABadFormatNotAnEnd) {
  slu::internal::Failure failure;
  const auto words =
      slu::internal::parse_symbol_table("<epsilon> 0\n<joker> 1\na 2\n", "w", &failure);
  ASSERT_TRUE(words);
  const std::string texts[] = {
      "0\t1\ta\n",                                  // three fields
      "0\t1\ta\t0\t0\t0\n",                         // six fields
      "0\t1\tb\t0\n",                               // unknown word
      "0\t1\ta\tx\n",                               // output not a number
      "0\t1\ta\t-3\n",                              // negative output
      "0\t1\ta\t0\tx\n",                            // bad weight
      "zero\t1\ta\t0\n",                            // state not a number
      "0\t1\ta\t0\n1\t2\t" + std::string(9000, 'a') + "\t0\n2\n",  // longer than the reader's line
  };
  for (const std::string &text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    fst::StdVectorFst result;
    // Cleared each time so that a message left by an earlier text cannot pass the checks below.
    failure = {};
    EXPECT_FALSE(
        slu::internal::compile_text_fst(text, "file.txt", words.get(), nullptr, &result, &failure));
    EXPECT_EQ(failure.message, "bad format in:");
    EXPECT_EQ(failure.detail, "file.txt");
  }
}

TEST(ParseSymbolTable, BadLinesAreABadFormat) {
  // A line needs a symbol and a nonnegative number: a lone word, a word with "x", a word with -4
  // and three fields on one line all fail.
  for (const std::string text : {"<epsilon> 0\nword\n", "<epsilon> 0\nword x\n",
                                 "<epsilon> 0\nword -4\n", "a b 3\n"}) {
    SCOPED_TRACE(text);
    slu::internal::Failure failure;
    EXPECT_FALSE(slu::internal::parse_symbol_table(text, "words.txt", &failure));
    EXPECT_EQ(failure.message, "bad format in:");
    EXPECT_EQ(failure.detail, "words.txt");
  }
}

}  // namespace

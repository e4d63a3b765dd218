// Bad lexicon files given to the forward and inverse loaders: a folder, every
// byte value, NUL bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "zeb_liblex.h"

namespace {

using testing::ExitedWithCode;

std::string scratch_file(const std::string &name, const std::string &content) {
  const std::string path = std::string(SCRATCH_DIR) + "/" + name;
  std::FILE *f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr) << path;
  if (f == nullptr) return path;
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);
  return path;
}

std::string all_bytes() {
  std::string bytes;
  for (int round = 0; round < 4; ++round)
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// A folder opens for reading but can't be read: no empty lexicon.
TEST(LexiconLoadersDeathTest, FolderIsNotAnEmptyLexicon) {
  EXPECT_EXIT((load_lexicon(SCRATCH_DIR), std::exit(0)), ExitedWithCode(1),
              "^ERREUR : can't open: " SCRATCH_DIR "\n$");
  EXPECT_EXIT((load_lexicon_inv(SCRATCH_DIR), std::exit(0)), ExitedWithCode(1),
              "^ERREUR : can't open: " SCRATCH_DIR "\n$");
}

// Every byte value: the first line (bytes 0 to 10) is empty up to its NUL
// and takes code 1; the next holds blanks, a CR and the printable bytes,
// whose second field is not a number.
TEST(LexiconLoadersDeathTest, EveryByteValueIsABadFormatNotACrash) {
  const std::string path = scratch_file("all_bytes.txt", all_bytes());
  EXPECT_EXIT((load_lexicon(path.c_str()), std::exit(0)), ExitedWithCode(1),
              "^ERREUR : bad format in: " + path + "\n$");
  EXPECT_EXIT((load_lexicon_inv(path.c_str()), std::exit(0)), ExitedWithCode(1),
              "^ERREUR : bad inv \\(code word\\) format: \n$");
}

// A NUL byte ends its line part: what follows it up to the line's end is
// not read.
TEST(LexiconLoaders, NulByteEndsTheLine) {
  const std::string forward =
      scratch_file("nul.txt", std::string("ab\0cd 7\nef 9\n", 13));
  const int lex = load_lexicon(forward.c_str());
  int code = 0;
  EXPECT_TRUE(word2code(lex, "ab", &code));
  EXPECT_EQ(code, 1);  // no code before the NUL: the previous one plus one
  EXPECT_FALSE(word2code(lex, "cd", nullptr));
  EXPECT_TRUE(word2code(lex, "ef", &code));
  EXPECT_EQ(code, 9);
  EXPECT_EQ(size_lexicon(lex), 2);

  const std::string inverse =
      scratch_file("nul_inv.txt", std::string("3 ab\0cd\n4 ef\n", 13));
  const int inv = load_lexicon_inv(inverse.c_str());
  EXPECT_TRUE(word2code(inv, "ab", &code));
  EXPECT_EQ(code, 3);
  EXPECT_TRUE(word2code(inv, "ef", &code));
  EXPECT_EQ(code, 4);
}

}  // namespace

/*
 * Checks read_action_table on a scratch file, where each line becomes one ActionEntry whose code
 * is the number after the line's last blank, and checks that a path that can't be opened fails
 * with that path as detail.
 */
#include "action_table.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace slu::internal {
// Equality on text and code lets EXPECT_EQ compare whole vectors of entries; it sits in
// slu::internal so that argument-dependent lookup finds it.
bool operator==(const ActionEntry &a, const ActionEntry &b) {
  return a.text == b.text && a.code == b.code;
}
}  // namespace slu::internal

namespace {

// Binary mode writes the test's "\r\n" as given, and the temporary stream is closed before the
// path is returned.
std::string write_scratch(const std::string &name, const std::string &text) {
  const std::string path = std::string(SCRATCH_DIR) + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}


TEST(ReadActionTable, TheCodeIsAfterTheLastBlank) {
  const std::string path = write_scratch(
      "actions.txt",
      "<epsilon> 0\n<joker> 1\n"
      "change_section(1,\"greet\",\"hello\") 2\r\n"
      "take my order 3\n"  // a sequence action keeps its blanks
      "\n"
      "tab\tseparated\t4\n"
      "no_code\n"                 // one after the previous code
      "too_big 99999999999\n");  // not a number that fits: a text without code
  std::vector<slu::internal::ActionEntry> entries;
  slu::internal::Failure failure;
  ASSERT_TRUE(slu::internal::read_action_table(path.c_str(), &entries, &failure));
  // Worked: the "\r" is dropped before code 2, and the empty line gives no entry. "no_code" takes
  // 4 + 1 = 5, and "too_big" keeps its oversized number in its text and takes 6.
  const std::vector<slu::internal::ActionEntry> expected = {
      {"<epsilon>", 0},
      {"<joker>", 1},
      {"change_section(1,\"greet\",\"hello\")", 2},
      {"take my order", 3},
      {"tab\tseparated", 4},
      {"no_code", 5},
      {"too_big 99999999999", 6},
  };
  EXPECT_EQ(entries, expected);
}

TEST(ReadActionTable, AFileThatCantBeReadIsAFailure) {
  // A missing file and a folder must both fail the same way.
  for (const std::string &path : {std::string(SCRATCH_DIR) + "/missing.txt", std::string(SCRATCH_DIR)}) {
    std::vector<slu::internal::ActionEntry> entries;
    slu::internal::Failure failure;
    EXPECT_FALSE(slu::internal::read_action_table(path.c_str(), &entries, &failure)) << path;
    EXPECT_EQ(failure.message, "can't open:");
    EXPECT_EQ(failure.detail, path);
  }
}

}  // namespace

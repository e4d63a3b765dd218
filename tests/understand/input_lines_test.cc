// slu_understand's input lines: several files, line ends, the length limit,
// byte order marks, and files that can't be opened or read.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "failure.h"
#include "input_lines.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::ScratchDir;
using test_support::write_file;

// A line the reader should give: its text, whether it was too long, and the
// bytes it took from its file.
struct ExpectedLine {
  std::string text;
  bool too_long;
  std::uint64_t bytes;
};

// Reads every line of the reader and compares them with `expected`, then
// checks that nothing follows.
void expect_lines(slu::internal::InputLines *reader, const std::vector<ExpectedLine> &expected) {
  slu::internal::InputLine line;
  slu::internal::Failure failure;
  for (const ExpectedLine &e : expected) {
    ASSERT_TRUE(reader->next(&line, &failure));
    EXPECT_EQ(line.text.size(), e.text.size());
    EXPECT_TRUE(line.text == e.text);
    EXPECT_EQ(line.too_long, e.too_long);
    EXPECT_EQ(line.bytes, e.bytes);
    EXPECT_TRUE(reader->ready());
  }
  EXPECT_FALSE(reader->next(&line, &failure));
  EXPECT_FALSE(reader->failed());
}

TEST(InputLines, LinesOfSeveralFilesLineEndsAndTheLengthLimit) {
  ScratchDir dir;
  const std::string limit(slu::internal::kMaxLineBytes, 'x');
  write_file(dir / "a", "one\r\n\ntwo  words\nlast without end");
  write_file(dir / "b", limit + "\n" + limit + "y\nafter\n" + limit + "z");
  write_file(dir / "empty", "");
  write_file(dir / "crlf", limit + "\r\n" + limit + "\ry\r\n" + limit + "\r");
  slu::internal::InputLines reader({dir / "a", dir / "empty", dir / "b", dir / "crlf"});
  EXPECT_EQ(reader.total_bytes(),
            fs::file_size(dir / "a") + fs::file_size(dir / "b") + fs::file_size(dir / "crlf"));
  expect_lines(&reader, {
      {"one", false, 5},
      {"", false, 1},
      {"two  words", false, 11},
      {"last without end", false, 16},
      {limit, false, limit.size() + 1},
      {"", true, limit.size() + 2},
      {"after", false, 6},
      {"", true, limit.size() + 1},
      // The line end, "\r" included, counts against no limit.
      {limit, false, limit.size() + 2},
      {"", true, limit.size() + 4},
      {limit, false, limit.size() + 1},
  });
}

// A UTF-8 byte order mark at the start of each file is not part of its
// first line, and counts against no limit; elsewhere it is text.
TEST(InputLines, AByteOrderMarkAtTheStartOfAFileIsLeftOut) {
  ScratchDir dir;
  const std::string bom = "\xEF\xBB\xBF";
  const std::string limit(slu::internal::kMaxLineBytes, 'x');
  write_file(dir / "a", bom + "one\n" + bom + "two\n");
  write_file(dir / "b", bom + "\n");
  write_file(dir / "c", bom + limit + "\n" + bom);
  write_file(dir / "d", bom + limit + "y");
  slu::internal::InputLines reader({dir / "a", dir / "b", dir / "c", dir / "d"});
  expect_lines(&reader, {
      {"one", false, 7},
      {bom + "two", false, 7},
      {"", false, 4},
      {limit, false, limit.size() + 4},
      {bom, false, 3},
      {"", true, limit.size() + 4},
  });
}

TEST(InputLines, FilesThatCantBeOpenedOrRead) {
  ScratchDir dir;
  write_file(dir / "a", "one\n");
  slu::internal::Failure failure;
  EXPECT_FALSE(slu::internal::check_readable({dir / "a", "-", dir / "missing"}, &failure));
  EXPECT_EQ(failure.message, "can't open:");
  EXPECT_EQ(failure.detail, dir / "missing");

  slu::internal::InputLines reader({dir / "a", dir.path().string()});
  EXPECT_EQ(reader.total_bytes(), 0u);  // a folder is not a regular file
  slu::internal::InputLine line;
  ASSERT_TRUE(reader.next(&line, &failure));
  EXPECT_FALSE(reader.next(&line, &failure));
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(failure.message, "can't read:");
  EXPECT_EQ(failure.detail, dir.path().string());
}

}  // namespace

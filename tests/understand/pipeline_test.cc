// slu_understand's pipeline: the lines handled by any number of threads
// and the answers written in input order, and an output that can't be
// written.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "input_lines.h"
#include "pipeline.h"
#include "test_support.h"

namespace {

using test_support::ScratchDir;
using test_support::write_file;

// The numbered lines echoed, through `jobs` threads.
std::string echoed(const std::string &path, int jobs, long first_line, slu::Tally *tally) {
  const slu::LineHandler echo = [](long number, const slu::InputLine &line, std::string *out,
                                   slu::Tally *t) {
    *out += std::to_string(number) + ":" + line.text + "\n";
    ++(line.text.size() % 2 ? t->failed : t->passed);
  };
  slu::InputLines reader({path});
  slu::PipelineSettings settings;
  settings.jobs = jobs;
  settings.first_line = first_line;
  slu::Failure failure;
  return test_support::captured([&](std::FILE *out) {
    EXPECT_TRUE(slu::run_lines(reader, echo, settings, out, tally, &failure));
  });
}

TEST(Pipeline, AnyNumberOfThreadsWritesTheAnswersInInputOrder) {
  ScratchDir dir;
  std::string input, expected;
  long odd = 0;
  for (int i = 0; i < 5000; ++i) {
    const std::string text(static_cast<std::size_t>(i * 7919 % 300), 'a' + i % 26);
    input += text + "\n";
    expected += std::to_string(i + 7) + ":" + text + "\n";
    odd += text.size() % 2;
  }
  write_file(dir / "in", input);
  for (int jobs : {1, 2, 3, 8}) {
    slu::Tally tally;
    EXPECT_EQ(echoed(dir / "in", jobs, 7, &tally), expected) << jobs << " jobs";
    EXPECT_EQ(tally.failed, odd);
    EXPECT_EQ(tally.passed, 5000 - odd);
  }
}

TEST(Pipeline, AnOutputThatCantBeWrittenStopsTheRun) {
  ScratchDir dir;
  write_file(dir / "in", std::string(100000, '\n'));
  for (int jobs : {1, 4}) {
    slu::InputLines reader({dir / "in"});
    slu::PipelineSettings settings;
    settings.jobs = jobs;
    const slu::LineHandler handle = [](long, const slu::InputLine &, std::string *out,
                                       slu::Tally *) { *out += "answer\n"; };
    std::FILE *full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    slu::Tally tally;
    slu::Failure failure;
    EXPECT_FALSE(slu::run_lines(reader, handle, settings, full, &tally, &failure));
    EXPECT_EQ(failure.message, "can't write in:");
    EXPECT_EQ(failure.detail, "stdout");
    std::fclose(full);
  }
}

}  // namespace

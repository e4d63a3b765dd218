// slu_understand's pipeline: the lines handled by any number of threads and
// the answers written in input order, batches, threads that can't start,
// and an output that can't be written.
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "failure.h"
#include "input_lines.h"
#include "pipeline.h"
#include "test_support.h"

namespace {

using test_support::ScratchDir;
using test_support::write_file;

// The numbered lines echoed, through `jobs` threads.
std::string echoed(const std::string &path, int jobs, long first_line,
                   slu::internal::Tally *tally) {
  const slu::internal::LineHandler echo = [](long number, const slu::internal::InputLine &line,
                                             std::string *out, slu::internal::Tally *t) {
    *out += std::to_string(number) + ":" + line.text + "\n";
    ++(line.text.size() % 2 ? t->failed : t->passed);
  };
  slu::internal::InputLines reader({path});
  slu::internal::PipelineSettings settings;
  settings.jobs = jobs;
  settings.first_line = first_line;
  slu::internal::Failure failure;
  return test_support::captured([&](std::FILE *out) {
    EXPECT_TRUE(slu::internal::run_lines(reader, echo, settings, out, tally, &failure));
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
    slu::internal::Tally tally;
    EXPECT_EQ(echoed(dir / "in", jobs, 7, &tally), expected) << jobs << " jobs";
    EXPECT_EQ(tally.failed, odd);
    EXPECT_EQ(tally.passed, 5000 - odd);
  }
}

// A batch takes lines while its text is under batch_text_bytes: with many
// analyses asked of each line, fewer lines make a batch.
TEST(Pipeline, ABatchHoldsItsTextBytesGiveOrTakeALine) {
  ScratchDir dir;
  std::string input;
  for (int i = 0; i < 100; ++i) input += std::string(29, 'a') + "\n";
  write_file(dir / "in", input);
  const struct {
    std::size_t text_bytes, lines;  // the limit, the lines of a batch
  } cases[] = {{slu::internal::kBatchTextBytes, 100}, {100, 4}, {30, 2}, {1, 1}};
  for (const auto &c : cases) {
    // The answers so far of the batch, one byte per line: the largest is
    // the lines of the largest batch.
    std::size_t lines = 0;
    const slu::internal::LineHandler handle = [&lines](long, const slu::internal::InputLine &,
                                                       std::string *out, slu::internal::Tally *) {
      *out += 'x';
      lines = std::max(lines, out->size());
    };
    slu::internal::InputLines reader({dir / "in"});
    slu::internal::PipelineSettings settings;
    settings.batch_text_bytes = c.text_bytes;
    slu::internal::Tally tally;
    slu::internal::Failure failure;
    EXPECT_EQ(
        test_support::captured([&](std::FILE *out) {
          EXPECT_TRUE(slu::internal::run_lines(reader, handle, settings, out, &tally, &failure));
        }),
        std::string(100, 'x'));
    EXPECT_EQ(lines, c.lines) << c.text_bytes;
  }
}

// Makes the system refuse every new thread of this process (clone and
// clone3 fail with EAGAIN), as a process or memory limit would.
bool refuse_new_threads() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// No thread can start: the run goes on in the calling thread, with the
// answers of every line in order, and one warning. (In a child process:
// status 0 when all went as expected.)
TEST(Pipeline, ThreadsThatCantStartLeaveTheRunToTheCallingThread) {
  ScratchDir dir;
  std::string input, expected;
  for (int i = 0; i < 3000; ++i) {
    input += std::to_string(i) + "\n";
    expected += std::to_string(i + 1) + ":" + std::to_string(i) + "\n";
  }
  write_file(dir / "in", input);
  const auto run = [&] {
    if (!refuse_new_threads()) _exit(2);
    const slu::internal::LineHandler echo = [](long number, const slu::internal::InputLine &line,
                                               std::string *out, slu::internal::Tally *) {
      *out += std::to_string(number) + ":" + line.text + "\n";
    };
    slu::internal::InputLines reader({dir / "in"});
    slu::internal::PipelineSettings settings;
    settings.jobs = 8;
    int warnings = 0;
    settings.warn = [&warnings](const std::string &warning) {
      std::fprintf(stderr, "%s\n", warning.c_str());
      ++warnings;
    };
    slu::internal::Tally tally;
    slu::internal::Failure failure;
    bool ran = false;
    const std::string out = test_support::captured([&](std::FILE *file) {
      ran = slu::internal::run_lines(reader, echo, settings, file, &tally, &failure);
    });
    _exit(ran && out == expected && warnings == 1 ? 0 : 1);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0),
              "^only 1 of 8 threads could start \\(Resource temporarily unavailable\\): "
              "going on with them\n$");
}

TEST(Pipeline, AnOutputThatCantBeWrittenStopsTheRun) {
  ScratchDir dir;
  write_file(dir / "in", std::string(100000, '\n'));
  for (int jobs : {1, 4}) {
    slu::internal::InputLines reader({dir / "in"});
    slu::internal::PipelineSettings settings;
    settings.jobs = jobs;
    const slu::internal::LineHandler handle = [](long, const slu::internal::InputLine &,
                                                 std::string *out,
                                                 slu::internal::Tally *) { *out += "answer\n"; };
    std::FILE *full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    slu::internal::Tally tally;
    slu::internal::Failure failure;
    EXPECT_FALSE(slu::internal::run_lines(reader, handle, settings, full, &tally, &failure));
    EXPECT_EQ(failure.message, "can't write in:");
    EXPECT_EQ(failure.detail, "stdout");
    std::fclose(full);
  }
}

}  // namespace

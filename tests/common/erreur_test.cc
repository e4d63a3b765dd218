// The error reporter: the exact line and exit status of each form, and the
// fatal handler that runs before the process ends.
#include "erreur.h"

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using test_support::exactly;
using testing::ExitedWithCode;

TEST(Reporter, WritesOneLineAndEndsWithStatus1) {
  const struct {
    void (*report)();
    const char *line;
  } cases[] = {
      {[] { ERREUR("can't open:", "words.txt"); }, "ERREUR : can't open: words.txt\n"},
      // Nothing to add: the line ends in a space, for "" and null alike.
      {[] { ERREUR("bad syntax, check '-h'", ""); }, "ERREUR : bad syntax, check '-h' \n"},
      {[] { ERREUR("bad syntax, check '-h'", nullptr); }, "ERREUR : bad syntax, check '-h' \n"},
      {[] { ERREURd("cste MAX_ACTION too small", 2000); }, "ERREUR : cste MAX_ACTION too small 2000\n"},
      {[] { ERREURd("bad value:", -7); }, "ERREUR : bad value: -7\n"},
  };
  for (const auto &c : cases) EXPECT_EXIT(c.report(), ExitedWithCode(1), exactly(c.line)) << c.line;
}

struct Fatal {};

TEST(Reporter, AFatalHandlerRunsFirst) {
  // A handler that returns: the process still ends, with status 1.
  EXPECT_EXIT((set_fatal_handler([] { std::fputs("handler\n", stderr); }),
               ERREUR("can't open:", "words.txt")),
              ExitedWithCode(1), exactly("ERREUR : can't open: words.txt\nhandler\n"));
  // A handler that throws hands control back to the caller (as a fuzzer's
  // harness does).
  EXPECT_EXIT(
      {
        set_fatal_handler([] { throw Fatal{}; });
        try {
          ERREURd("cste MAX_ACTION too small", 2000);
        } catch (const Fatal &) {
          std::fputs("caught\n", stderr);
          std::exit(0);
        }
      },
      ExitedWithCode(0), exactly("ERREUR : cste MAX_ACTION too small 2000\ncaught\n"));
}

}  // namespace

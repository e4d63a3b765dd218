// slu_understand's progress line: what is done, the rate and the time
// left.
#include <gtest/gtest.h>

#include "progress.h"

namespace {

TEST(Progress, DoneRateAndTimeLeft) {
  EXPECT_EQ(slu::internal::progress_text(2000, 25, 100, 2.0),
            "2000 utterances (25%), 1000/s, 6 s left");
  EXPECT_EQ(slu::internal::progress_text(4000, 100, 100, 2.0), "4000 utterances, 2000/s, 2.0 s");
  EXPECT_EQ(slu::internal::progress_text(0, 0, 100, 0.0), "0 utterances, 0/s, 0.0 s");
}

}  // namespace

#include "job/retry_policy.h"

#include <gtest/gtest.h>

namespace vidlark {
namespace {

TEST(RetryPolicy, WhatIsWorthAnotherTry) {
  struct Case {
    AttemptResult result;
    bool again;
  };
  const Case cases[] = {
      {{0, true}, true},      // no answer
      {{0, false}, true},     // no answer, and nothing of a body
      {{500, true}, true},    // the server's trouble
      {{503, true}, true},    //
      {{599, false}, true},   //
      {{200, false}, true},   // a body cut short
      {{206, false}, true},   //
      {{200, true}, false},   // done
      {{204, true}, false},   //
      {{301, false}, false},  // the server's last word, whole or not
      {{404, true}, false},   //
      {{404, false}, false},  //
      {{403, true}, false},   //
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WorthAnotherTry(c.result), c.again) << c.result.status << " " << c.result.bodyComplete;
  }
}

TEST(RetryPolicy, TriesAgainAfterEachWaitInTurn) {
  RunControl control;
  int attempts = 0;
  EXPECT_TRUE(TryWithRetries({std::chrono::milliseconds(1), std::chrono::milliseconds(1)}, control, [&] {
    ++attempts;
    return true;  // always worth another try
  }));
  EXPECT_EQ(attempts, 3) << "once, and once after each wait";
  attempts = 0;
  EXPECT_TRUE(TryWithRetries({std::chrono::milliseconds(1)}, control, [&] { return ++attempts < 1; }));
  EXPECT_EQ(attempts, 1) << "a final answer ends the tries";
  control.Cancel();
  attempts = 0;
  EXPECT_FALSE(TryWithRetries({std::chrono::milliseconds(1)}, control, [&] {
    ++attempts;
    return true;
  }));
  EXPECT_EQ(attempts, 1) << "a cancel ends them";
}

}  // namespace
}  // namespace vidlark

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
      {{0, true, std::nullopt}, true},                  // no answer
      {{0, false, std::nullopt}, true},                 // no answer, and nothing of a body
      {{500, true, std::nullopt}, true},                // the server's trouble
      {{503, true, std::nullopt}, true},                //
      {{599, false, std::nullopt}, true},               //
      {{200, false, std::nullopt}, true},               // a body cut short
      {{206, false, std::nullopt}, true},               //
      {{200, true, std::nullopt}, false},               // done
      {{204, true, std::nullopt}, false},               //
      {{301, false, std::nullopt}, false},              // the server's last word, whole or not
      {{404, true, std::nullopt}, false},               //
      {{404, false, std::nullopt}, false},              //
      {{403, true, std::nullopt}, false},               //
      {{429, true, std::nullopt}, true},                // too many requests
      {{429, true, std::chrono::seconds(600)}, true},   // a wait the job keeps
      {{429, true, std::chrono::seconds(601)}, false},  // one it does not
      {{503, true, std::chrono::hours(2)}, false},      //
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

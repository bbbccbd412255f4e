#include "util/run_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/wait.h"

namespace vidlark {
namespace {

using namespace std::chrono_literals;
using testing::kQuietPeriod;
using testing::WaitUntil;

TEST(RunControl, ATimedWaitCountsOnlyRunningTime) {
  RunControl control;
  EXPECT_TRUE(control.WaitFor(0ms));
  EXPECT_TRUE(control.WaitFor(20ms));

  // Paused before it begins: the wait parks, and a quiet period several times
  // its length does not end it.
  control.Pause();
  std::atomic<bool> done{false};
  bool passed = false;
  std::thread waiter([&] {
    passed = control.WaitFor(50ms);
    done = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return control.IsParked(); }));
  std::this_thread::sleep_for(kQuietPeriod);
  EXPECT_FALSE(done) << "time while paused counted";
  control.Resume();
  ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
  waiter.join();
  EXPECT_TRUE(passed);
  EXPECT_FALSE(control.IsParked());
}

TEST(RunControl, ACancelEndsAnyWaitAtOnce) {
  for (bool paused : {false, true}) {
    RunControl control;
    if (paused) control.Pause();
    std::atomic<bool> waiting{false};
    bool passed = true;
    std::thread waiter([&] {
      waiting = true;
      passed = control.WaitFor(1h);
    });
    ASSERT_TRUE(WaitUntil([&] { return waiting && (!paused || control.IsParked()); }));
    auto cancelled = std::chrono::steady_clock::now();
    control.Cancel();
    waiter.join();
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 500ms) << paused;
    EXPECT_FALSE(passed) << paused;
    EXPECT_FALSE(control.WaitFor(0ms)) << "a cancelled control waits no more";
    EXPECT_FALSE(control.WaitWhilePaused());
  }
}

}  // namespace
}  // namespace vidlark

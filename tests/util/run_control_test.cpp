/*
 * Tests RunControl from a second thread. Timed waits must count only time spent unpaused, Cancel
 * must end a wait whether or not it is paused, and a Waker's callback must fire on each Pause,
 * Resume and Cancel. Each test first waits for an observable event, such as IsParked or a flag,
 * before it acts. The only fixed sleep is kQuietPeriod.
 */
#include "util/run_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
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
  // The wait is 50 ms and the quiet period is 300 ms, so the waiter would already have finished
  // here if paused time counted.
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
    // When not paused, the cancel may arrive before WaitFor is even entered; either way a
    // cancelled control must return false.
    ASSERT_TRUE(WaitUntil([&] { return waiting && (!paused || control.IsParked()); }));
    auto cancelled = std::chrono::steady_clock::now();
    control.Cancel();
    waiter.join();
    // A one-hour wait that ends within 500 ms shows that Cancel woke it, not the timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 500ms) << paused;
    EXPECT_FALSE(passed) << paused;
    EXPECT_FALSE(control.WaitFor(0ms)) << "a cancelled control waits no more";
    EXPECT_FALSE(control.WaitWhilePaused());
  }
}

TEST(RunControl, AWakerWakesAWaitOnAConditionOfItsOwn) {
  RunControl control;
  std::mutex mutex;
  std::condition_variable changed;
  RunControl::Waker waker(control, [&] {
    { std::lock_guard lock(mutex); }
    changed.notify_all();
  });
  auto waitFor = [&](std::function<bool()> state) {
    // state is captured by copy because the parameter ends when waitFor returns, while the task
    // may still be running.
    return std::async(std::launch::async, [&, state] {
      std::unique_lock lock(mutex);
      changed.wait(lock, state);  // nothing else notifies: only the control's change can end it
    });
  };
  auto paused = waitFor([&] { return control.IsPaused(); });
  control.Pause();
  EXPECT_EQ(paused.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  auto resumed = waitFor([&] { return !control.IsPaused(); });
  control.Resume();
  EXPECT_EQ(resumed.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  auto cancelled = waitFor([&] { return control.IsCancelled(); });
  control.Cancel();
  EXPECT_EQ(cancelled.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

}  // namespace
}  // namespace vidlark

// The host waits as the window sees them: a change of "slowed down" reaches
// it in the order it happened, however the threads that caused it interleave.
#include "job/host_waits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/recording_window.h"
#include "support/wait.h"

namespace vidlark::testing {
namespace {

// Holds its first "slowed" report back, before recording it, until the
// changes that follow had every chance to overtake it.
class HoldingWindow : public RecordingWindow {
 public:
  std::atomic<bool> holding{false};
  std::atomic<bool> calmedDown{false};

  void ShowSlowedDown(bool slowed) override {
    if (slowed && !holding.exchange(true)) WaitUntil([this] { return calmedDown.load(); }, kQuietPeriod);
    RecordingWindow::ShowSlowedDown(slowed);
  }
};

TryOutcome Answer(std::int32_t status) { return TryOutcome{false, std::nullopt, false, status}; }

TEST(HostWaits, TellsTheWindowOfSlowingDownInTheOrderItHappened) {
  RunControl control;
  HoldingWindow window;
  const RetryWaits noRetries;
  HostWaits waits(window, control, noRetries);
  const Text url = "http://127.0.0.1:9/v.mp4";
  std::thread slowedBy429([&] { waits.Try(url, 0, RequestKind::Media, [] { return Answer(429); }); });
  ASSERT_TRUE(WaitUntil([&] { return window.holding.load(); }));
  // Enough successes to calm the host, while the 429's report is on its way.
  std::thread calmedBySuccesses([&] {
    for (int i = 0; i < HostWaits::kCalmAfter; ++i) {
      waits.Try(url, i + 1, RequestKind::Media, [] { return Answer(200); });
    }
    window.calmedDown = true;
  });
  slowedBy429.join();
  calmedBySuccesses.join();
  EXPECT_EQ(window.calls(), (std::vector<std::string>{"slowed 1", "slowed 0"})) << "the last word is the state now";
}

}  // namespace
}  // namespace vidlark::testing

/*
 * Tests how RunControl steers a running job from another thread. A pause lets the work already
 * under way finish, then parks the worker; while parked, neither the service nor the window sees
 * anything new until Resume. A cancel ends DownloadWorker within a second in three cases: the job
 * is paused, a media download has stalled, or the end message is held open. No ".part" file is
 * left behind in any case. Each cancel case runs with its own RunControl, window and an emptied
 * folder.
 */
#include <chrono>

#include "job_fixture.h"
#include "support/wait.h"

namespace vidlark::testing {
namespace {

using namespace std::chrono_literals;

TEST_F(JobTest, PauseHoldsRequestsAndRowsUntilResumed) {
  std::vector<FakeVideo> videos;
  for (int i = 1; i <= 6; ++i) videos.push_back(Video(i, std::to_string(1504681200 + i)));
  service.SetVideos(videos);
  UserFolder();
  std::thread job([this] { RunJob(); });
  // Waiting for the first row makes the pause land in the middle of the job.
  ASSERT_TRUE(WaitUntil([this] { return window.rowCount() >= 1; }));
  control.Pause();
  // Once parked, whatever was under way has finished.
  ASSERT_TRUE(WaitUntil([this] { return control.IsParked(); }));
  size_t requests = service.requests().size();
  size_t calls = window.calls().size();
  // Over the quiet period, both the request count and the window call count must stay where they
  // were.
  std::this_thread::sleep_for(kQuietPeriod);
  EXPECT_EQ(service.requests().size(), requests);
  EXPECT_EQ(window.calls().size(), calls);
  // Fewer than six rows shows the pause took hold before the job was done.
  EXPECT_LT(window.rowCount(), 6);
  control.Resume();
  job.join();
  EXPECT_EQ(window.rowCount(), 6);
  for (int row = 0; row < 6; ++row) EXPECT_EQ(window.cell(row, ListColumn::Status), "完成下载");
  EXPECT_EQ(window.messages(), (std::vector<std::string>{"下载完成"}));
}

TEST_F(JobTest, CancelReturnsPromptly) {
  struct Case {
    const char* name;
    MediaFault fault;
    bool pause;
    bool holdMessage;
  };
  for (Case c :
       {Case{"paused", MediaFault::None, true, false}, Case{"stalled download", MediaFault::Stall, false, false},
        Case{"message open", MediaFault::None, false, true}}) {
    // Each case gets a control that has never been paused or cancelled, plus its own window.
    RunControl fresh;
    RecordingWindow window2;
    window2.HoldMessages(c.holdMessage);
    settings.control = &fresh;
    // With a 60 s stall limit, the stalled download cannot end by itself within the one-second
    // bound, so only the cancel can end it.
    settings.media.stallLimit = 60s;
    service.SetVideos({Video(1), Video(2)});
    service.SetMediaFault("1", c.fault);
    std::filesystem::path folder = UserFolder();
    std::thread job([&] { DownloadWorker(window2, settings); });
    if (c.holdMessage) {
      ASSERT_TRUE(WaitUntil([&] { return !window2.messages().empty(); })) << c.name;
    } else if (c.pause) {
      ASSERT_TRUE(WaitUntil([&] { return window2.rowCount() >= 1; })) << c.name;
      fresh.Pause();
      ASSERT_TRUE(WaitUntil([&] { return fresh.IsParked(); })) << c.name;
    } else {
      ASSERT_TRUE(WaitUntil([&] { return !service.targets("/media/1.").empty(); })) << c.name;
    }
    auto started = std::chrono::steady_clock::now();
    fresh.Cancel();
    job.join();
    // Measured from the cancel call to the worker's return.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s) << c.name;
    // When the end message is held, the job has already listed both rows and shown its message, so
    // those checks apply only to the other two cases.
    if (!c.holdMessage) {
      EXPECT_LT(window2.rowCount(), 2) << c.name;
      EXPECT_TRUE(window2.messages().empty()) << c.name;
    }
    for (const std::string& name : FileNames(folder)) {
      EXPECT_EQ(name.find(".part"), std::string::npos) << c.name << ": " << name;
    }
    // The fault and the folder are reset so the next case starts clean.
    service.SetMediaFault("1", MediaFault::None);
    std::filesystem::remove_all(folder);
  }
}

}  // namespace
}  // namespace vidlark::testing

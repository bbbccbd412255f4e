// Up to N media downloads at once: rows in list order, the end after the last
// download, and pause, cancel, the date filter and clashing names as before.
#include "job_fixture.h"
#include "support/wait.h"

namespace vidlark::testing {
namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

// Three downloads at once for every test here; a test may lower the number after SetUp.
class ParallelTest : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    settings.parallelDownloads = 3;
  }
  // Slow videos: 64 KiB each, in 16 KiB pieces 50 ms apart.
  std::vector<FakeVideo> SlowVideos(int count) {
    // Each video is 64 KiB of a single letter chosen by n, with the Slow fault, so several
    // downloads are still running when the job lists later videos.
    std::vector<FakeVideo> videos;
    for (int n = 1; n <= count; ++n) {
      // Create times fall as n grows, so the list runs from newest to oldest.
      videos.push_back(Video(n, std::to_string(1504681200 - n)));
      videos.back().media = std::string(64 * 1024, static_cast<char>('a' + n));
      service.SetMediaFault(std::to_string(n), MediaFault::Slow);
    }
    return videos;
  }
  // A row counts as active only once bytes have arrived, so a row that has just been marked
  // Downloading does not count.
  int ActiveDownloads(const RecordingWindow& shown) const {
    int active = 0;
    for (int row = 0; row < shown.rowCount(); ++row) {
      if (shown.status(row) == VideoStatus::Downloading && shown.progress(row).received > 0) ++active;
    }
    return active;
  }
  std::vector<std::string> PartFiles(const fs::path& folder) const {
    std::vector<std::string> parts;
    for (const std::string& name : FileNames(folder)) {
      if (name.ends_with(".part")) parts.push_back(name);
    }
    return parts;
  }
};

// Nine slow videos at three at a time: rows must still follow list order, and the job's end must
// come after the last save.
TEST_F(ParallelTest, RowsInListOrderAndTheEndAfterTheLastDownload) {
  service.SetVideos(SlowVideos(9));
  fs::path folder = UserFolder();
  std::thread job([this] { RunJob(); });
  // At least two rows with bytes arriving at once proves the downloads really overlap.
  EXPECT_TRUE(WaitUntil([this] { return ActiveDownloads(window) >= 2; })) << "more than one download at once";
  job.join();
  ASSERT_EQ(window.rowCount(), 9);
  for (int row = 0; row < 9; ++row) {
    EXPECT_EQ(window.cell(row, ListColumn::Number), std::to_string(row + 1));
    EXPECT_EQ(window.cell(row, ListColumn::Description), "video " + std::to_string(row + 1));
    EXPECT_EQ(window.status(row), VideoStatus::SavedNow) << row;
  }
  EXPECT_EQ(FileNames(folder).size(), 9u);
  Calls calls = window.calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(Ending(), (Calls{"ended", "message 信息：|下载完成"}));
  // The last row's "done" status (column 4) must appear exactly once among the calls before the
  // two ending calls.
  EXPECT_EQ(std::count(calls.begin(), calls.end() - 2, std::string("cell 8 4 完成下载")), 1)
      << "every file saved before the end";
  // Rows were added in list order.
  std::vector<std::string> added;
  // The "row i" calls must run 0, 1, 2 and so on, with no row added out of turn by a download that
  // finished early.
  for (const std::string& call : calls) {
    if (call.starts_with("row ")) added.push_back(call);
  }
  for (size_t i = 0; i < added.size(); ++i) EXPECT_EQ(added[i], "row " + std::to_string(i));
}

// With two downloads allowed, listing a third video must mark its row as waiting and fetch none of
// it until a slot frees.
TEST_F(ParallelTest, ARowWaitingForAFreeDownloadSaysSo) {
  settings.parallelDownloads = 2;
  service.SetVideos(SlowVideos(5));
  std::thread job([this] { RunJob(); });
  // The job lists the next video while both downloads run: that row waits, and nothing of it is fetched.
  bool waitingWhileTwoRun = WaitUntil([this] {
    int waiting = 0;
    int downloading = 0;
    for (int row = 0; row < window.rowCount(); ++row) {
      // A waiting row counts only while nothing of it has arrived, which shows no bytes are
      // fetched ahead of a free slot.
      if (window.status(row) == VideoStatus::Waiting && window.progress(row).received == 0) ++waiting;
      if (window.status(row) == VideoStatus::Downloading) ++downloading;
    }
    return waiting == 1 && downloading == 2;
  });
  job.join();
  EXPECT_TRUE(waitingWhileTwoRun);
  for (int row = 0; row < 5; ++row) {
    Calls statuses;
    // Each row's status cells are collected in call order, so the check also shows no status was
    // skipped or repeated.
    for (const std::string& call : window.calls()) {
      std::string prefix = "cell " + std::to_string(row) + " 4 ";
      if (call.starts_with(prefix)) statuses.push_back(call.substr(prefix.size()));
    }
    EXPECT_EQ(statuses, (Calls{"等待下载", "正在下载", "完成下载"})) << row;
  }
}

// A pause must hold every running download, not only the thread that lists videos.
TEST_F(ParallelTest, APauseHoldsEveryDownload) {
  service.SetVideos(SlowVideos(6));
  UserFolder();
  std::thread job([this] { RunJob(); });
  ASSERT_TRUE(WaitUntil([this] { return ActiveDownloads(window) >= 2; }));
  control.Pause();
  ASSERT_TRUE(WaitUntil([this] { return control.IsParked(); })) << "every thread of the job parks";
  // Requests, window calls and received bytes are taken only once every thread has parked, so
  // nothing is still in flight.
  size_t requests = service.requests().size();
  size_t calls = window.calls().size();
  std::uint64_t received = 0;
  for (int row = 0; row < window.rowCount(); ++row) received += window.progress(row).received;
  // Over the quiet period, none of the three may change while the job is paused.
  std::this_thread::sleep_for(kQuietPeriod);
  EXPECT_EQ(service.requests().size(), requests);
  EXPECT_EQ(window.calls().size(), calls);
  std::uint64_t later = 0;
  for (int row = 0; row < window.rowCount(); ++row) later += window.progress(row).received;
  EXPECT_EQ(later, received) << "no bytes while paused";
  // After the resume, all six videos must still be saved; the row's reason is printed if one is
  // not.
  control.Resume();
  job.join();
  for (int row = 0; row < 6; ++row) {
    EXPECT_EQ(window.status(row), VideoStatus::SavedNow) << row << ": " << window.reason(row);
  }
}

// Stalled downloads under cancel: the job must end quickly and leave no .part file behind.
TEST_F(ParallelTest, ACancelEndsEveryDownloadAndLeavesNothingPartial) {
  std::vector<FakeVideo> videos = SlowVideos(4);
  for (int n = 1; n <= 4; ++n) service.SetMediaFault(std::to_string(n), MediaFault::Stall);
  service.SetVideos(videos);
  // A 60-second stall limit keeps the stall check from ending the downloads, so only the cancel
  // can end them.
  settings.media.stallLimit = std::chrono::seconds(60);
  fs::path folder = UserFolder();
  std::thread job([this] { RunJob(); });
  // Two .part files show that at least two downloads were under way when the cancel comes.
  ASSERT_TRUE(WaitUntil([&] { return PartFiles(folder).size() >= 2; }));
  auto cancelled = std::chrono::steady_clock::now();
  control.Cancel();
  job.join();
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 1s);
  EXPECT_TRUE(PartFiles(folder).empty());
  // A cancel writes no message to the window.
  EXPECT_TRUE(window.messages().empty());
}

TEST_F(ParallelTest, TheDateFilterAndClashingNamesAsInSequence) {
  std::vector<FakeVideo> videos = SlowVideos(5);
  // The second video gets the first one's description and time, so its file name would clash with
  // the first's.
  videos[1].description = videos[0].description;
  videos[1].createTime = videos[0].createTime;  // the same name as the first, another video
  // The fourth video is older than the chosen day, so listing stops there and the fifth is never
  // listed.
  videos[3].createTime = "1504627199";          // before the chosen day
  service.SetVideos(videos);
  fs::path folder = UserFolder();
  window.SetDateFilter(true, CalendarToDateTime(2017, 9, 6, 12, 0, 0));
  RunJob();
  EXPECT_EQ(window.rowCount(), 3) << "nothing after the older video is listed";
  // No media request is made for the fourth or fifth video.
  EXPECT_EQ(service.targets("/media/4.").size() + service.targets("/media/5.").size(), 0u);
  // The clashing name gets a "_2" suffix, just as when downloads run one at a time.
  EXPECT_EQ(FileNames(folder),
            (std::vector<std::string>{"video 1_2017-9-06 14-59-59.MP4", "video 1_2017-9-06 14-59-59_2.MP4",
                                      "video 3_2017-9-06 14-59-57.MP4"}));
  // The "_2" file holds the second video's bytes, so the two downloads did not write into each
  // other's file.
  EXPECT_EQ(ReadFile(folder / fs::path(u8"video 1_2017-9-06 14-59-59_2.MP4")), videos[1].media);
  EXPECT_EQ(Ending(), (Calls{"ended", "message 信息：|下载完成"}));
}

}  // namespace
}  // namespace vidlark::testing

// The job against a service that misbehaves: odd publish times, names that try
// to leave the user's folder, leftovers of a killed run, and answers that fail
// the first time.
#include "job_fixture.h"
#include "support/wait.h"

namespace vidlark::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

TEST_F(JobTest, TheDateFilterComparesWholeSeconds) {
  struct Case {
    const char* name;
    std::vector<const char*> createTimes;
    DateTime filterDay;
    int rows;
  };
  const Case cases[] = {
      // Nine-digit seconds of 2001 and ten-digit ones of 2017, against limits before and after 2001-09-09.
      {"2017 videos, filter 2000", {"1504681200", "1504591407"}, CalendarToDateTime(2000, 1, 1), 2},
      {"a 2001 video, filter 2017", {"1504681200", "988646400", "1504591407"}, CalendarToDateTime(2017, 1, 1), 1},
      {"a 2001 video, filter 2001", {"988646400"}, CalendarToDateTime(2001, 4, 30), 1},
      {"milliseconds are later still", {"1504681200000"}, CalendarToDateTime(2017, 9, 6), 1},
      {"the day's first second passes", {"1504627200", "1504627199", "1504681200"}, CalendarToDateTime(2017, 9, 6), 1},
  };
  for (const Case& c : cases) {
    std::vector<FakeVideo> videos;
    for (size_t i = 0; i < c.createTimes.size(); ++i)
      videos.push_back(Video(static_cast<int>(i) + 1, c.createTimes[i]));
    service.SetVideos(videos);
    fs::remove_all(program.path() / fs::path(u8"视频保存"));
    UserFolder();
    RecordingWindow fresh;
    fresh.SetDateFilter(true, c.filterDay + 0.5);
    size_t shares = service.targets("/share/video/").size();
    EXPECT_EQ(DownloadWorker(fresh, settings), JobOutcome::Finished) << c.name;
    EXPECT_EQ(fresh.rowCount(), c.rows) << c.name;
    EXPECT_EQ(fresh.messages(), (std::vector<std::string>{"下载完成"})) << c.name;
    // Nothing after the older video is looked at.
    EXPECT_EQ(service.targets("/share/video/").size() - shares,
              std::min(static_cast<size_t>(c.rows) + 1, c.createTimes.size()))
        << c.name;
  }
}

TEST_F(JobTest, VideosWithoutAPublishTimeAreListedButNotSaved) {
  std::vector<FakeVideo> videos = {Video(1), Video(2), Video(3)};
  videos[0].sharePage = false;
  videos[1].sharePage = false;
  videos[2].createTime = "12ab";
  service.SetVideos(videos);
  fs::path folder = UserFolder();
  RunJob();
  ASSERT_EQ(window.rowCount(), 3);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(window.cell(row, ListColumn::Status), "下载失败") << row;
  EXPECT_TRUE(service.targets("/media/").empty()) << "no request for their media";
  EXPECT_TRUE(FileNames(folder).empty());
  // Once the service tells their times, the next run saves them.
  for (FakeVideo& video : videos) {
    video.sharePage = true;
    video.createTime = "1504681200";
  }
  videos[1].createTime = "1504681201";
  videos[2].createTime = "1504681202";
  service.SetVideos(videos);
  RecordingWindow again;
  DownloadWorker(again, settings);
  EXPECT_EQ(FileNames(folder).size(), 3u);
}

TEST_F(JobTest, ASeparatorAfterALoneEuroSignStillCounts) {
  FakeVideo video = Video(1);
  video.description = "€/x";  // 0x80, then "/" in code page 936
  service.SetVideos({video});
  fs::path folder = UserFolder();
  fs::create_directory(folder / fs::path(u8"€"));
  RunJob();
  EXPECT_EQ(window.cell(0, ListColumn::Status), "完成下载");
  EXPECT_TRUE(FileNames(folder / fs::path(u8"€")).empty()) << "a description never names a folder";
  EXPECT_EQ(FileNames(folder), (std::vector<std::string>{"€", "€／x_2017-9-06 15-00-00.MP4"}));
}

TEST_F(JobTest, TemporaryFilesOfAKilledRunAreRemoved) {
  fs::path folder = UserFolder();
  for (const char* name : {".vidlark-0123456789abcdef.part", ".vidlark-notours.part", "mine.part", "notes.txt"}) {
    std::ofstream(folder / name) << "left";
  }
  service.SetVideos({Video(1)});
  RunJob();
  EXPECT_EQ(FileNames(folder), (std::vector<std::string>{".vidlark-notours.part", "mine.part", "notes.txt",
                                                         "video 1_2017-9-06 15-00-00.MP4"}));
}

TEST_F(JobTest, TransientFailuresAreTriedAgain) {
  settings.retryWaits = {20ms, 40ms, 80ms};
  std::vector<FakeVideo> videos;
  for (int i = 1; i <= 25; ++i) videos.push_back(Video(i, std::to_string(1504681200 + i)));
  service.SetVideos(videos);
  fs::path folder = UserFolder();
  RunJob();
  Calls clean = service.targets("/");
  ASSERT_EQ(window.rowCount(), 25);

  // The same job again, every request failing at first: a 503 or a dropped
  // connection, twice for list pages.
  fs::remove_all(folder);
  UserFolder();
  service.SetFlaky([](const std::string& target, int attempt) {
    int failures = target.starts_with("/share/load_videos/") ? 2 : 1;
    if (attempt >= failures) return Flake::None;
    return (target.size() + static_cast<size_t>(attempt)) % 2 == 0 ? Flake::ServerError : Flake::Drop;
  });
  RecordingWindow again;
  EXPECT_EQ(DownloadWorker(again, settings), JobOutcome::Finished);
  ASSERT_EQ(again.rowCount(), 25);
  for (int row = 0; row < 25; ++row) EXPECT_EQ(again.cell(row, ListColumn::Status), "完成下载") << row;
  EXPECT_EQ(FileNames(folder).size(), 25u);
  // Each target was asked for again right after it failed, in the same order as before.
  Calls retried = service.targets("/");
  retried.erase(retried.begin(), retried.begin() + static_cast<long>(clean.size()));
  retried.erase(std::unique(retried.begin(), retried.end()), retried.end());
  // (The fake service's max_time counts its list answers, so it is left out.)
  auto withoutMaxTime = [](Calls targets) {
    for (std::string& target : targets) target = target.substr(0, target.find("&max_time="));
    return targets;
  };
  EXPECT_EQ(withoutMaxTime(retried), withoutMaxTime(clean));
}

TEST_F(JobTest, RetriesEndAtTheFourthTryAndNeverFor4xx) {
  settings.retryWaits = {10ms, 10ms, 10ms};
  service.SetVideos({Video(1), Video(2)});
  service.SetMediaFault("2", MediaFault::NotFound);
  service.SetFlaky([](const std::string& target, int) {
    return target.starts_with("/media/1.") ? Flake::ServerError : Flake::None;
  });
  UserFolder();
  RunJob();
  EXPECT_EQ(window.cell(0, ListColumn::Status), "下载失败");
  EXPECT_EQ(window.cell(1, ListColumn::Status), "下载失败");
  auto media = service.targets("/media/");
  EXPECT_EQ(std::count_if(media.begin(), media.end(), [](auto& t) { return t.starts_with("/media/1."); }), 4);
  EXPECT_EQ(std::count_if(media.begin(), media.end(), [](auto& t) { return t.starts_with("/media/2."); }), 1);
  EXPECT_EQ(service.targets("/share/load_videos/").size(), 1u);
}

TEST_F(JobTest, AServerThatAsksToSlowDownIsWaitedFor) {
  settings.retryWaits = {10ms, 10ms, 10ms};
  service.SetVideos({Video(1, "1504681201"), Video(2, "1504681202"), Video(3, "1504681203")});
  service.SetRetryAfter("1");
  // The first request for video 1's share page and media file: 429, "Retry-After: 1".
  service.SetFlaky([](const std::string& target, int attempt) {
    bool paced = target.starts_with("/share/video/1/") || target.starts_with("/media/1.");
    return paced && attempt == 0 ? Flake::TooManyRequests : Flake::None;
  });
  fs::path folder = UserFolder();
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(DownloadWorker(window, settings), JobOutcome::Finished);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(window.status(row), VideoStatus::SavedNow) << row;
  EXPECT_EQ(FileNames(folder).size(), 3u);
  EXPECT_EQ(service.targets("/media/").size(), 4u);
  // Two asks of a second each, waited out (the retry waits alone are 10 ms).
  EXPECT_GE(std::chrono::steady_clock::now() - started, 2s);

  // A wait beyond ten minutes is the server's last word for that request.
  service.SetRetryAfter("601");
  service.SetFlaky([](const std::string& target, int) {
    return target.starts_with("/media/2.") ? Flake::TooManyRequests : Flake::None;
  });
  fs::remove_all(folder);
  UserFolder();
  RecordingWindow again;
  started = std::chrono::steady_clock::now();
  EXPECT_EQ(DownloadWorker(again, settings), JobOutcome::Finished);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_EQ(again.status(0), VideoStatus::SavedNow);
  EXPECT_EQ(again.status(1), VideoStatus::Failed);
  EXPECT_EQ(again.status(2), VideoStatus::SavedNow);
}

TEST_F(JobTest, ARetryWaitIsHeldByAPauseAndEndedByACancel) {
  settings.retryWaits = {100ms, 100ms, 100ms};
  service.SetVideos({Video(1)});
  // The first list request is answered with a 503 just after the user paused:
  // the worker meets the pause in the wait before its second try.
  service.SetFlaky([this](const std::string& target, int attempt) {
    if (!target.starts_with("/share/load_videos/")) return Flake::None;
    if (attempt == 0) control.Pause();
    return Flake::ServerError;
  });
  std::thread job([this] { RunJob(); });
  ASSERT_TRUE(WaitUntil([this] { return control.IsParked(); }));
  std::this_thread::sleep_for(kQuietPeriod);  // three times the wait
  EXPECT_EQ(service.requests().size(), 1u) << "the wait does not run on while paused";
  control.Resume();
  ASSERT_TRUE(WaitUntil([this] { return service.requests().size() >= 2; })) << "the wait goes on once resumed";
  auto cancelled = std::chrono::steady_clock::now();
  control.Cancel();
  job.join();
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 500ms);
  EXPECT_TRUE(window.messages().empty());
}

}  // namespace
}  // namespace vidlark::testing

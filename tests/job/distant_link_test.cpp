// The job on a distant or touchy service: share pages fetched ahead while every
// decision stays the one a job in strict sequence makes, one bandwidth cap for
// all downloads, a gap between page requests, and one request at a time after
// a server asked the job to slow down.
#include <algorithm>

#include "job_fixture.h"
#include "support/wait.h"

namespace vidlark::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::vector<std::chrono::steady_clock::time_point> Arrivals(const FakeVidlarkService& service,
                                                            const std::vector<std::string>& prefixes) {
  std::vector<std::chrono::steady_clock::time_point> times;
  for (const RecordedRequest& request : service.requests()) {
    for (const std::string& prefix : prefixes) {
      if (request.target.starts_with(prefix)) times.push_back(request.arrived);
    }
  }
  std::sort(times.begin(), times.end());
  return times;
}

// The shortest time between two requests that followed each other.
std::chrono::steady_clock::duration ShortestGap(const std::vector<std::chrono::steady_clock::time_point>& times) {
  auto shortest = std::chrono::steady_clock::duration::max();
  for (size_t i = 1; i < times.size(); ++i) shortest = std::min(shortest, times[i] - times[i - 1]);
  return shortest;
}

TEST_F(JobTest, SharePagesAheadDecideExactlyAsInSequence) {
  // Videos 4 and 5 share a description and a second: the later-listed one
  // gets the name with its id. Video 8 is older than the chosen day.
  std::vector<FakeVideo> videos;
  const char* times[] = {"1504681209", "1504681208", "1504681207", "1504681206", "1504681206",
                         "1504681204", "1504681203", "1304681200", "1504681201", "1504681200"};
  for (int n = 1; n <= 10; ++n) videos.push_back(Video(n, times[n - 1]));
  videos[4].description = videos[3].description;
  service.SetVideos(videos);
  service.SetAnswerDelay(20ms);
  struct Outcome {
    std::vector<std::string> rows;  // number, description, time, status
    std::vector<std::string> files;
    std::vector<std::string> messages;
    std::vector<std::string> media;
  };
  auto run = [&](int parallel) {
    fs::remove_all(program.path() / fs::path(u8"视频保存"));
    fs::path folder = UserFolder();
    RecordingWindow fresh;
    fresh.SetDateFilter(true, CalendarToDateTime(2017, 1, 1));
    settings.parallelDownloads = parallel;
    size_t before = service.requests().size();
    EXPECT_EQ(DownloadWorker(fresh, settings), JobOutcome::Finished);
    Outcome outcome;
    for (int row = 0; row < fresh.rowCount(); ++row) {
      outcome.rows.push_back(fresh.cell(row, ListColumn::Number) + " " + fresh.cell(row, ListColumn::Description) +
                             " " + fresh.cell(row, ListColumn::PublishTime) + " " +
                             fresh.cell(row, ListColumn::Status));
    }
    outcome.files = FileNames(folder);
    outcome.messages = fresh.messages();
    std::vector<RecordedRequest> requests = service.requests();
    for (size_t i = before; i < requests.size(); ++i) {
      if (requests[i].target.starts_with("/media/")) outcome.media.push_back(requests[i].target);
    }
    std::sort(outcome.media.begin(), outcome.media.end());
    return outcome;
  };
  Outcome sequence = run(1);
  ASSERT_EQ(sequence.rows.size(), 7u);
  EXPECT_EQ(sequence.files.size(), 7u);
  EXPECT_TRUE(std::any_of(sequence.files.begin(), sequence.files.end(), [](const std::string& name) {
    return name.find("_5.MP4") != std::string::npos;
  })) << "the later-listed of the two gets its id";
  size_t shareRequests = service.targets("/share/video/").size();
  auto aheadStarted = service.requests().size();
  Outcome ahead = run(3);
  EXPECT_EQ(ahead.rows, sequence.rows);
  EXPECT_EQ(ahead.files, sequence.files);
  EXPECT_EQ(ahead.messages, sequence.messages);
  EXPECT_EQ(ahead.media, sequence.media) << "no file of a video listed after the stop";
  EXPECT_GE(service.targets("/share/video/").size() - shareRequests, 8u);

  // Ahead means at once: some share page was asked for while another was still on its way.
  std::vector<RecordedRequest> requests = service.requests();
  std::vector<std::chrono::steady_clock::time_point> shares;
  for (size_t i = aheadStarted; i < requests.size(); ++i) {
    if (requests[i].target.starts_with("/share/video/")) shares.push_back(requests[i].arrived);
  }
  EXPECT_LT(ShortestGap(shares), 20ms);
}

TEST_F(JobTest, OneBandwidthCapIsSharedByAllDownloads) {
  std::vector<FakeVideo> videos = {Video(1, "1504681203"), Video(2, "1504681202"), Video(3, "1504681201")};
  for (FakeVideo& video : videos) video.media = std::string(300 * 1024, 'm');
  service.SetVideos(videos);
  settings.parallelDownloads = 3;
  settings.rateLimit = 450 * 1024;
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(DownloadWorker(window, settings), JobOutcome::Finished);
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(FileNames(UserFolder()).size(), 3u);
  // 900 KiB at 450 KiB/s for all three together: two seconds, not two thirds of one.
  EXPECT_GE(took, 1800ms);
  EXPECT_LT(took, 4s);
}

TEST_F(JobTest, PageRequestsKeepTheirGap) {
  std::vector<FakeVideo> videos;
  for (int n = 1; n <= 5; ++n) videos.push_back(Video(n, std::to_string(1504681200 + n)));
  service.SetVideos(videos);
  settings.parallelDownloads = 3;
  settings.pageGap = 60ms;
  EXPECT_EQ(DownloadWorker(window, settings), JobOutcome::Finished);
  std::vector<std::chrono::steady_clock::time_point> pages =
      Arrivals(service, {"/share/load_videos/", "/share/video/"});
  ASSERT_EQ(pages.size(), 6u);
  // The client keeps the gap between the starts; the arrivals may differ by a connection's set-up.
  EXPECT_GE(ShortestGap(pages), 55ms);
}

TEST_F(JobTest, AfterA429RequestsGoOneAtATimeUntilTwentySucceeded) {
  std::vector<FakeVideo> videos;
  for (int n = 1; n <= 12; ++n) videos.push_back(Video(n, std::to_string(1504681200 + 100 - n)));
  service.SetVideos(videos);
  service.SetAnswerDelay(30ms);
  settings.parallelDownloads = 3;
  settings.retryWaits = {10ms};
  // Without a 429, three media files are on their way at once.
  EXPECT_EQ(DownloadWorker(window, settings), JobOutcome::Finished);
  EXPECT_LT(ShortestGap(Arrivals(service, {"/media/"})), 25ms);

  // The first list request gets a 429: from then on one request at a time,
  // until twenty in a row succeeded (the list, twelve share pages, seven files).
  fs::remove_all(UserFolder());
  UserFolder();
  service.SetFlaky([](const std::string& target, int attempt) {
    return target.starts_with("/share/load_videos/") && attempt == 0 ? Flake::TooManyRequests : Flake::None;
  });
  RecordingWindow slowed;
  size_t before = service.requests().size();
  EXPECT_EQ(DownloadWorker(slowed, settings), JobOutcome::Finished);
  std::vector<RecordedRequest> requests = service.requests();
  std::vector<std::chrono::steady_clock::time_point> early;
  for (size_t i = before; i < requests.size() && early.size() < 20; ++i) early.push_back(requests[i].arrived);
  EXPECT_GE(ShortestGap(early), 29ms) << "one at a time: each waited for the answer before it";
  std::vector<std::string> calls = slowed.calls();
  auto on = std::find(calls.begin(), calls.end(), "slowed 1");
  EXPECT_NE(on, calls.end());
  EXPECT_NE(std::find(on, calls.end(), "slowed 0"), calls.end()) << "back to three once twenty succeeded";
  EXPECT_EQ(FileNames(UserFolder()).size(), 12u);
}

}  // namespace
}  // namespace vidlark::testing

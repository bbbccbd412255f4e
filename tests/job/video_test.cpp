/*
 * End-to-end checks of the download job against a fake service. Each test gives the fake its
 * videos and any media faults, makes the user's folder with UserFolder, then runs the job through
 * RunJob or DownloadWorker. It then checks three things: the rows, calls and messages the
 * recording window saw; the requests the service recorded; and the files left in the folder. A
 * re-run uses a fresh RecordingWindow with the same settings, so it meets the files and state the
 * first run left.
 */
#include "job_fixture.h"
#include "support/read_only_folder.h"
#include "util/code_page.h"

namespace vidlark::testing {
namespace {

using Calls = std::vector<std::string>;
namespace fs = std::filesystem;

// Building the path from a u8string makes the bytes read as UTF-8, whatever the narrow encoding
// is. Names with CJK or full-width characters depend on this.
fs::path Under(const fs::path& folder, const std::string& utf8) {
  return folder / fs::path(std::u8string(utf8.begin(), utf8.end()));
}

TEST_F(JobTest, ListsAndSavesAVideo) {
  FakeVideo video = Video(66, "1504591407");
  video.description = "abc";
  service.SetVideos({video});
  fs::path folder = UserFolder();
  RunJob();
  // The row: number, description, publish time, URL cut before "&line", status.
  EXPECT_EQ(window.cell(0, ListColumn::Number), "1");
  EXPECT_EQ(window.cell(0, ListColumn::Description), "abc");
  // The file name below is this publish time with its colons turned into hyphens: "2017-9-05
  // 14:03:27" becomes "abc_2017-9-05 14-03-27.MP4".
  EXPECT_EQ(window.cell(0, ListColumn::PublishTime), "2017-9-05 14:03:27");
  EXPECT_EQ(window.cell(0, ListColumn::VideoUrl), service.MediaUrl("66"));
  EXPECT_EQ(window.cell(0, ListColumn::Status), "完成下载");
  EXPECT_EQ(FileNames(folder), (std::vector<std::string>{"abc_2017-9-05 14-03-27.MP4"}));
  EXPECT_EQ(ReadFile(Under(folder, "abc_2017-9-05 14-03-27.MP4")), "media-bytes-of-66");
  // The download's progress reached the row's status, whole and with the announced size.
  EXPECT_EQ(window.progress(0).received, 17u);
  EXPECT_EQ(window.progress(0).total, std::optional<std::uint64_t>(17));
  // The row is complete and scrolled into view before the download, and its status changes once.
  Calls calls = window.calls();
  Calls expected = {"row 0",
                    "cell 0 0 1",
                    "cell 0 1 abc",
                    "cell 0 2 2017-9-05 14:03:27",
                    "cell 0 3 " + service.MediaUrl("66"),
                    "cell 0 4 正在下载",
                    "repaint",
                    "cell 0 4 完成下载",
                    "ended",
                    "message 信息：|下载完成"};
  EXPECT_EQ(calls, expected);
}

// The share page request must carry exactly one User-Agent header. Its Referer must be the page's
// own URL.
TEST_F(JobTest, RequestsTheSharePageAsAMobileBrowser) {
  service.SetVideos({Video(123)});
  UserFolder();
  RunJob();
  auto requests = service.requests();
  auto share = std::find_if(requests.begin(), requests.end(),
                            [](const RecordedRequest& r) { return r.target.starts_with("/share/video/"); });
  ASSERT_NE(share, requests.end());
  EXPECT_EQ(share->target, "/share/video/123/");
  EXPECT_EQ(share->Header("User-Agent"),
            "Mozilla/5.0 (Linux; Android 6.0; Nexus 5 Build/MRA58N) AppleWebKit/537.36 (KHTML, like Gecko) "
            "Chrome/60.0.3112.113 Mobile Safari/537.36");
  EXPECT_EQ(share->Header("Referer"), service.base() + "/share/video/123/");
  EXPECT_EQ(share->headers.count("User-Agent"), 1u);
  auto media = std::find_if(requests.begin(), requests.end(),
                            [](const RecordedRequest& r) { return r.target.starts_with("/media/"); });
  ASSERT_NE(media, requests.end());
  // The media fetch goes to the target the fake service handed out, query included.
  EXPECT_EQ(media->target, "/media/123.mp4?sign=ab");
}

TEST_F(JobTest, TidiesDescriptions) {
  struct Case {
    std::string shared;
    std::string listed;
  };
  // The third case is replaced only because it is the stock text exactly. The fourth has the same
  // text with a prefix, and it is kept as written.
  const Case cases[] = {
      {"why? really??", "why really"},
      {"smile \xF0\x9F\x98\x80 done", "smile  done"},  // what code page 936 cannot hold goes with the "?"
      {"这是我私藏的视频。一般人我才不分享！", "无视频描述"},
      {"说：这是我私藏的视频。一般人我才不分享！", "说：这是我私藏的视频。一般人我才不分享！"},
  };
  std::vector<FakeVideo> videos;
  int n = 0;
  for (const Case& c : cases) {
    ++n;
    // Distinct ids and timestamps keep the four file names apart.
    FakeVideo video = Video(n, std::to_string(1504681200 + n));
    video.description = c.shared;
    videos.push_back(video);
  }
  service.SetVideos(videos);
  UserFolder();
  RunJob();
  ASSERT_EQ(window.rowCount(), 4);
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(window.cell(row, ListColumn::Description), cases[row].listed);
    EXPECT_EQ(window.cell(row, ListColumn::Status), "完成下载");
  }
}

TEST_F(JobTest, MissingPartsOfAVideo) {
  FakeVideo noPage = Video(1);
  noPage.sharePage = false;
  FakeVideo noUrl = Video(2);
  noUrl.mediaUrl = false;
  service.SetVideos({noPage, noUrl});
  fs::path folder = UserFolder();
  RunJob();
  ASSERT_EQ(window.rowCount(), 2);
  // Without its share page a video has no description and no time: it is
  // listed, but not saved, since every such video would get the same name.
  EXPECT_EQ(window.cell(0, ListColumn::Description), "");
  // The expected time comes from the same conversion the job uses, so the test holds in any time
  // zone.
  const std::string noTime = GbkToUtf8(TimestampToText(""));  // the epoch in the machine's local time
  EXPECT_EQ(window.cell(0, ListColumn::PublishTime), noTime);
  EXPECT_EQ(window.cell(0, ListColumn::Status), "下载失败");
  EXPECT_EQ(window.reason(0), "分享页上没有发布时间");
  // Without a media URL nothing can be saved.
  EXPECT_EQ(window.cell(1, ListColumn::VideoUrl), "");
  EXPECT_EQ(window.cell(1, ListColumn::Status), "下载失败");
  EXPECT_EQ(window.reason(1), "列表中没有视频地址");
  // Neither failure leaves a file in the folder.
  EXPECT_TRUE(FileNames(folder).empty());
}

// With the date filter on, one video without a publish time fails the whole job. No row is listed,
// not even for the intact video 2.
TEST_F(JobTest, DateFilterWithoutAPublishTimeFails) {
  window.SetDateFilter(true, CalendarToDateTime(2017, 9, 6));
  FakeVideo noPage = Video(1);
  noPage.sharePage = false;
  service.SetVideos({noPage, Video(2)});
  UserFolder();
  RunJob();
  EXPECT_EQ(window.rowCount(), 0);
  EXPECT_EQ(Ending(), (Calls{"ended", "message 信息：|下载失败"}));
}

TEST_F(JobTest, SecondRunSkipsExistingFilesWithoutARequest) {
  service.SetVideos({Video(1, "1504681201"), Video(2, "1504681202")});
  fs::path folder = UserFolder();
  RunJob();
  ASSERT_EQ(service.targets("/media/").size(), 2u);
  fs::path first = Under(folder, "video 1_2017-9-06 15-00-01.MP4");
  // The first file's content is replaced. The second run must leave it as the user wrote it, which
  // shows that a file found by name is neither fetched nor rewritten.
  std::ofstream(first, std::ios::binary | std::ios::trunc) << "the user's own";
  RecordingWindow again;
  DownloadWorker(again, settings);
  // The media request count stays at 2: both videos were found without a request.
  EXPECT_EQ(service.targets("/media/").size(), 2u);
  EXPECT_EQ(again.cell(0, ListColumn::Status), "完成下载");
  EXPECT_EQ(again.cell(1, ListColumn::Status), "完成下载");
  EXPECT_EQ(ReadFile(first), "the user's own");  // found files are never rewritten
}

TEST_F(JobTest, FailedDownloadsLeaveNoFileAndAreTriedAgain) {
  std::vector<FakeVideo> videos;
  for (int i = 1; i <= 4; ++i) videos.push_back(Video(i, std::to_string(1504681200 + i)));
  service.SetVideos(videos);
  service.SetMediaFault("1", MediaFault::NotFound);
  service.SetMediaFault("2", MediaFault::CutMidBody);
  service.SetMediaFault("3", MediaFault::Empty);
  // A stalled body gives the same reason as one cut mid-body: 16 of 100016 bytes.
  service.SetMediaFault("4", MediaFault::Stall);
  fs::path folder = UserFolder();
  RunJob();
  ASSERT_EQ(window.rowCount(), 4);
  for (int row = 0; row < 4; ++row) EXPECT_EQ(window.cell(row, ListColumn::Status), "下载失败") << row;
  // Each says why: the 16 bytes of each body came, of 100016 announced.
  EXPECT_EQ(window.reason(0), "服务器返回 HTTP 404");
  EXPECT_EQ(window.reason(1), "下载中断：收到 16 / 100016 字节");
  EXPECT_EQ(window.reason(2), "不是视频：服务器返回了空文件");
  EXPECT_EQ(window.reason(3), "下载中断：收到 16 / 100016 字节");
  EXPECT_TRUE(FileNames(folder).empty()) << "no file, final or temporary, is left behind";

  // With the faults cleared, a re-run saves all four. So nothing left by the failed attempts
  // counted as saved.
  for (const char* id : {"1", "2", "3", "4"}) service.SetMediaFault(id, MediaFault::None);
  RecordingWindow again;
  DownloadWorker(again, settings);
  for (int row = 0; row < 4; ++row) EXPECT_EQ(again.cell(row, ListColumn::Status), "完成下载") << row;
  EXPECT_EQ(FileNames(folder).size(), 4u);
}

TEST_F(JobTest, SeparatorsInADescriptionBecomeFullWidth) {
  FakeVideo slash = Video(1, "1504681201");
  slash.description = "../../escape";
  FakeVideo backslash = Video(2, "1504681202");
  backslash.description = "a\\b";
  service.SetVideos({slash, backslash});
  fs::path folder = UserFolder();
  RunJob();
  EXPECT_EQ(window.cell(0, ListColumn::Status), "完成下载");
  EXPECT_EQ(window.cell(1, ListColumn::Status), "完成下载");
  EXPECT_EQ(window.cell(0, ListColumn::Description), "../../escape") << "the list shows it as the service wrote it";
  // Only the file name gets the full-width separators. "../../escape" stays inside the user's
  // folder as one name.
  EXPECT_EQ(FileNames(folder),
            (std::vector<std::string>{"..／..／escape_2017-9-06 15-00-01.MP4", "a＼b_2017-9-06 15-00-02.MP4"}));
  // The program folder holds only the save root, so no path climbed out of it.
  EXPECT_EQ(FileNames(program.path()), (std::vector<std::string>{"视频保存"})) << "nothing outside the user's folder";
}

TEST_F(JobTest, SavesANameNearTheLengthLimit) {
  // 232 bytes of description make a 255-byte file name, the most most file systems take.
  FakeVideo video = Video(1, "1504591407");
  video.description = std::string(232, 'd');
  service.SetVideos({video});
  fs::path folder = UserFolder();
  RunJob();
  EXPECT_EQ(window.cell(0, ListColumn::Status), "完成下载");
  auto names = FileNames(folder);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].size(), 255u);
}

TEST_F(JobTest, AFolderThatCannotBeWrittenEndsTheJobBeforeAnyRequest) {
  service.SetVideos({Video(1)});
  struct Case {
    const char* name;
    std::string userId;
    std::function<void(const fs::path&)> spoil;  // makes the user's folder unwritable
    const char* reason;
  };
  // Declared outside the cases so the read-only folder stays in place through the run that checks
  // it, until the reset below.
  std::unique_ptr<ReadOnlyFolder> readOnly;
  const Case cases[] = {
      {"missing", "404", [](const fs::path&) {}, "No such file or directory"},
      {"a file in its place", "405", [](const fs::path& folder) { std::ofstream(folder) << "x"; }, "Not a directory"},
      {"read-only", "406",
       [&readOnly](const fs::path& folder) {
         fs::create_directories(folder);
         readOnly = std::make_unique<ReadOnlyFolder>(folder);
       },
       geteuid() == 0 ? "Read-only file system" : "Permission denied"},
  };
  for (const Case& c : cases) {
    RecordingWindow fresh;
    settings.userId = c.userId;
    fs::path folder = program.path() / fs::path(u8"视频保存") / c.userId;
    c.spoil(folder);
    // If the read-only folder could not be made, the case is skipped with a note rather than
    // failed.
    if (readOnly && !readOnly->made()) {
      std::fprintf(stderr, "note: root may not mount here, so no read-only folder to test with\n");
      continue;
    }
    // The request count is taken before each run, so the comparison after it covers only that
    // case's run.
    size_t requests = service.requests().size();
    EXPECT_EQ(DownloadWorker(fresh, settings), JobOutcome::Failed) << c.name;
    EXPECT_EQ(fresh.messages(), std::vector<std::string>{"无法写入文件夹：" + folder.string()}) << c.name;
    EXPECT_EQ(GbkToUtf8(ReasonText(fresh.summary().endReason)), c.reason) << c.name;
    // The folder check happens before anything is fetched, so the service sees no new request.
    EXPECT_EQ(service.requests().size(), requests) << c.name << ": nothing is asked";
    EXPECT_EQ(fresh.rowCount(), 0) << c.name;
  }
  readOnly.reset();
  // Folder 406 was made empty and must still be empty after the failed run.
  EXPECT_EQ(FileNames(program.path() / fs::path(u8"视频保存") / "406"), std::vector<std::string>{})
      << "nothing was written";
}

}  // namespace
}  // namespace vidlark::testing

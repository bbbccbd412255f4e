// The user's archive and folder in real conditions: long and clashing names,
// re-runs that cost only the list, a damaged archive, the folder's lock, a
// full disk, and the files' times.
#include <sys/wait.h>
#include <unistd.h>

#include <QLockFile>
#include <QSysInfo>
#include <cerrno>

#include "job/content_hash.h"
#include "job/file_sink.h"
#include "job/user_archive.h"
#include "job_fixture.h"
#include "support/wait.h"
#include "util/code_page.h"

namespace vidlark::testing {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Goes through std::u8string so the bytes are read as UTF-8 rather than in the locale's narrow
// encoding, which keeps Chinese names intact.
fs::path Under(const fs::path& folder, const std::string& utf8) {
  return folder / fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// Video n is published at 1504681200 - n, so video 1 is the newest and each later video is one
// second older. For example, video 7 gets 1504681193 and the name "video 7_2017-9-06
// 14-59-53.MP4". Its media bytes name its number, so a test can tell which video a file holds.
std::vector<FakeVideo> Videos(int count) {
  std::vector<FakeVideo> videos;
  for (int n = 1; n <= count; ++n) {
    videos.push_back(FakeVideo{"\"" + std::to_string(n) + "\"", "video " + std::to_string(n),
                               std::to_string(1504681200 - n), "media-bytes-of-" + std::to_string(n)});
  }
  return videos;
}

// Requests of a run, by kind.
struct Requests {
  // Request counts by target prefix: list pages ("/share/load_videos/"), share pages
  // ("/share/video/") and media files ("/media/").
  size_t lists, shares, media;
};

class ArchiveTest : public JobTest {
 protected:
  // These are totals over everything the fake service has seen since the fixture started, not just
  // one run.
  Requests Count() const {
    return {service.targets("/share/load_videos/").size(), service.targets("/share/video/").size(),
            service.targets("/media/").size()};
  }
  // Runs the job again with a fresh window; returns the requests it made.
  Requests RunAgain(RecordingWindow& fresh) {
    // Takes the totals before and after the run and subtracts them, so only this run's requests
    // are left. The folder and settings stay the same and only the window is new.
    Requests before = Count();
    DownloadWorker(fresh, settings);
    Requests after = Count();
    return {after.lists - before.lists, after.shares - before.shares, after.media - before.media};
  }
};

// Each 视 is 3 bytes of UTF-8. The 300-byte description plus the 23-byte tail exceeds 255, so the
// name is cut; the second run must come up with the same name to recognise the file.
TEST_F(ArchiveTest, ALongDescriptionIsShortenedTheSameWayEveryRun) {
  FakeVideo video = Video(1, "1504591407");
  video.description.clear();
  for (int i = 0; i < 100; ++i) video.description += "视";
  service.SetVideos({video});
  fs::path folder = UserFolder();
  RunJob();
  EXPECT_EQ(window.cell(0, ListColumn::Status), "完成下载");
  EXPECT_EQ(window.cell(0, ListColumn::Description), video.description) << "the list shows it whole";
  Names names = FileNames(folder);
  ASSERT_EQ(names.size(), 1u);
  // 255 - 23 = 232 bytes are left for the description, which is 77 whole characters (231 bytes).
  EXPECT_EQ(names[0], video.description.substr(0, 77 * 3) + "_2017-9-05 14-03-27.MP4");

  RecordingWindow again;
  Requests second = RunAgain(again);
  EXPECT_EQ(again.status(0), VideoStatus::AlreadySaved);
  // The archive alone answers the second run, so no share page or media is fetched.
  EXPECT_EQ(second.shares + second.media, 0u);
  EXPECT_EQ(FileNames(folder), names);
}

// Videos 1 and 2 end up with the same description and time, so both produce one name. The second
// one listed gets a "_2" suffix.
TEST_F(ArchiveTest, VideosWithTheSameNameEachGetAFile) {
  std::vector<FakeVideo> videos = Videos(3);
  videos[1].description = videos[0].description;
  videos[1].createTime = videos[0].createTime;  // the same name, another video
  service.SetVideos(videos);
  fs::path folder = UserFolder();
  RunJob();
  for (int row = 0; row < 3; ++row) EXPECT_EQ(window.status(row), VideoStatus::SavedNow) << row;
  EXPECT_EQ(FileNames(folder), (Names{"video 1_2017-9-06 14-59-59.MP4", "video 1_2017-9-06 14-59-59_2.MP4",
                                      "video 3_2017-9-06 14-59-57.MP4"}));
  // The suffixed file holds video 2's bytes, not a copy of video 1's.
  EXPECT_EQ(ReadFile(Under(folder, "video 1_2017-9-06 14-59-59_2.MP4")), "media-bytes-of-2");

  RecordingWindow again;
  Requests second = RunAgain(again);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(again.status(row), VideoStatus::AlreadySaved) << row;
  EXPECT_EQ(second.shares + second.media, 0u);
}

TEST_F(ArchiveTest, AFileTheArchiveDoesNotKnowIsTakenAsTheVideos) {
  service.SetVideos(Videos(1));
  fs::path folder = UserFolder();
  // The file is written before the first run, so no archive entry exists for it.
  std::ofstream(Under(folder, "video 1_2017-9-06 14-59-59.MP4")) << "saved before there was an archive";
  RunJob();
  EXPECT_EQ(window.status(0), VideoStatus::AlreadySaved);
  // A file already under the expected name counts as this video, so no media is asked for.
  EXPECT_EQ(Count().media, 0u);
  // The archive has learnt it: the next run needs no share page either.
  RecordingWindow again;
  // The first run recorded the found file in the archive, so the share page is not needed either.
  EXPECT_EQ(RunAgain(again).shares, 0u);
  EXPECT_EQ(again.status(0), VideoStatus::AlreadySaved);
}

TEST_F(ArchiveTest, ReRunsCostTheListOnly) {
  service.SetVideos(Videos(30));
  fs::path folder = UserFolder();
  RunJob();
  ASSERT_EQ(FileNames(folder).size(), 30u);

  RecordingWindow again;
  Requests second = RunAgain(again);
  EXPECT_EQ(window.summary().savedNow, 30);
  EXPECT_EQ(again.summary().alreadySaved, 30);
  EXPECT_EQ(again.summary().savedNow + again.summary().failed, 0);
  EXPECT_EQ(again.summary().folder, folder);
  // Thirty videos take two list requests here, and those are the only requests the run makes.
  EXPECT_EQ(second.lists, 2u);
  EXPECT_EQ(second.shares, 0u);
  EXPECT_EQ(second.media, 0u);
  ASSERT_EQ(again.rowCount(), 30);
  EXPECT_EQ(again.cell(4, ListColumn::Description), "video 5") << "listed from the archive";
  EXPECT_EQ(again.cell(4, ListColumn::PublishTime), "2017-9-06 14:59:55");
  EXPECT_EQ(again.calls()[5], "cell 0 4 完成下载") << "listed as saved at once";

  // A file that is gone is fetched and saved again, and only that one.
  fs::remove(Under(folder, "video 7_2017-9-06 14-59-53.MP4"));
  RecordingWindow third;
  Requests run = RunAgain(third);
  EXPECT_EQ(run.shares, 1u);
  EXPECT_EQ(run.media, 1u);
  EXPECT_EQ(third.status(6), VideoStatus::SavedNow);
  EXPECT_EQ(FileNames(folder).size(), 30u);

  // The date filter reads the archived time: no share page to find the older video.
  window.SetDateFilter(true, CalendarToDateTime(2017, 9, 6, 0, 0, 0));
  service.SetVideos([] {
    std::vector<FakeVideo> videos = Videos(3);
    // 1504627199 is one second before 2017-09-06 00:00:00. The filter is set at noon, yet the
    // listing stops at video 2, so the comparison is against the start of that day.
    videos[1].createTime = "1504627199";  // one second before the chosen day
    return videos;
  }());
  // Removing the folder and recreating it empties the archive, so the first filtered run starts
  // fresh.
  fs::remove_all(folder);
  UserFolder();
  RecordingWindow first;
  first.SetDateFilter(true, CalendarToDateTime(2017, 9, 6, 12, 0, 0));
  DownloadWorker(first, settings);
  EXPECT_EQ(first.rowCount(), 1);
  RecordingWindow filtered;
  filtered.SetDateFilter(true, CalendarToDateTime(2017, 9, 6, 12, 0, 0));
  // Video 1's time comes from the archive. Video 2 was never saved, so its share page is fetched
  // to learn its time, which ends the listing.
  Requests withFilter = RunAgain(filtered);
  EXPECT_EQ(filtered.rowCount(), 1);
  EXPECT_EQ(withFilter.shares, 1u) << "only the video not yet saved, the older one";
  EXPECT_EQ(filtered.messages(), (std::vector<std::string>{"下载完成"}));
}

TEST_F(ArchiveTest, ADamagedArchiveIsReadForWhatItHolds) {
  service.SetVideos(Videos(3));
  fs::path folder = UserFolder();
  RunJob();
  // Video 1 is listed first, so the first line holds its entry.
  fs::path archive = folder / ArchiveFile::kFileName;
  std::string good;
  {
    std::ifstream in(archive);
    std::getline(in, good);  // video 1's line
  }
  {
    // The archive is rewritten with these lines: a non-JSON line, an entry for id 2 whose path
    // leaves the folder, an entry for id 3 without its other fields, a line longer than
    // kMaxLineBytes, invalid UTF-8, video 1's real line, and a final line cut off without a
    // newline.
    std::ofstream out(archive, std::ios::trunc);
    out << "not json at all\n"
        << R"({"id":"2","file":"../../outside.MP4","size":1,"publishSeconds":1,"description":"x","timeText":"y"})"
        << "\n"
        << R"({"id":"3","file":"video 3_2017-9-06 14-59-57.MP4"})"
        << "\n"
        << std::string(ArchiveFile::kMaxLineBytes + 10, 'x') << "\n"
        << "\xFF\xFE garbage\n"
        << good << "\n"
        << R"({"id":"3","fi)";  // cut short by a crash
  }
  RecordingWindow again;
  Requests second = RunAgain(again);
  // Ids 2 and 3 are not taken from the archive, so their pages are fetched. Their files are then
  // found on disk, so no media is downloaded.
  EXPECT_EQ(second.shares, 2u) << "video 1 from the archive; 2 and 3 from their pages";
  EXPECT_EQ(second.media, 0u);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(again.status(row), VideoStatus::AlreadySaved) << row;
  // The entry with "../../outside.MP4" must not lead to a file being created outside the user's
  // folder.
  EXPECT_FALSE(fs::exists(Under(program.path(), "outside.MP4")));
  // What was learnt went on the end of the cut line, not into it.
  RecordingWindow third;
  // Zero share requests means the entries for ids 2 and 3 were appended as readable lines.
  EXPECT_EQ(RunAgain(third).shares, 0u);
}

TEST_F(ArchiveTest, WhenTheMessageShowsEverySavedVideoIsInTheArchive) {
  service.SetVideos(Videos(30));
  settings.parallelDownloads = 3;
  fs::path folder = UserFolder();
  // While messages are held, the job blocks at its end message. The test can therefore read the
  // archive at the moment the message appears, with three downloads writing entries at once.
  window.HoldMessages(true);
  std::thread job([this] { RunJob(); });
  ASSERT_TRUE(WaitUntil([this] { return !window.messages().empty(); }));
  EXPECT_EQ(ReadArchive(folder).size(), 30u);
  // Releasing the message lets the job return, so the thread can be joined.
  window.ReleaseMessages();
  job.join();
}

TEST_F(ArchiveTest, AnArchiveThatCannotBeWrittenEndsTheJobWithItsReason) {
  service.SetVideos(Videos(3));
  fs::path folder = UserFolder();
  // Where the archive's file should be, a folder: its lines can never be made durable.
  fs::create_directory(folder / ArchiveFile::kFileName);
  EXPECT_EQ(DownloadWorker(window, settings), JobOutcome::Failed);
  EXPECT_EQ(window.messages(), (std::vector<std::string>{"下载失败"})) << "no false 下载完成";
  // ReasonText gives GBK text, so it is converted to UTF-8 before being compared with the system's
  // EISDIR text.
  EXPECT_EQ(GbkToUtf8(ReasonText(window.summary().endReason)),
            "无法写入存档：" + std::system_category().message(EISDIR));
  // The files are whole under their names: the next run learns them from the disk.
  fs::remove(folder / ArchiveFile::kFileName);
  RecordingWindow again;
  Requests second = RunAgain(again);
  // The files from the failed run are whole under their names, so they are recognised from disk
  // and three entries are written.
  EXPECT_EQ(second.media, 0u);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(again.status(row), VideoStatus::AlreadySaved) << row;
  EXPECT_EQ(again.messages(), (std::vector<std::string>{"下载完成"}));
  EXPECT_EQ(ReadArchive(folder).size(), 3u);
}

TEST_F(ArchiveTest, OneJobPerUserFolder) {
  service.SetVideos(Videos(2));
  fs::path folder = UserFolder();
  // A temporary file named in the job's own pattern, which must survive while its owner holds the
  // lock.
  std::ofstream(folder / ".vidlark-0123456789abcdef.part") << "another job's download";
  {
    // Another job holds the folder.
    QLockFile other(QString::fromStdString((folder / ".vidlark.lock").string()));
    // tryLock(0) takes the lock without waiting. The lock stays held until `other` leaves scope,
    // which also removes the lock file.
    ASSERT_TRUE(other.tryLock(0));
    RunJob();
    // The job ends before it makes a single request and only reports that the folder is busy.
    EXPECT_EQ(window.calls(), (std::vector<std::string>{"ended", "message 信息：|另一个下载任务正在使用这个文件夹"}));
    EXPECT_EQ(window.summary().folder, folder) << "named below the message";
    EXPECT_EQ(service.requests().size(), 0u) << "nothing is asked";
    EXPECT_TRUE(fs::exists(folder / ".vidlark-0123456789abcdef.part")) << "nothing of the other job is touched";
  }
  // A lock whose owner died is stale: the next job takes the folder.
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  // Writes a lock file in the same layout as QLockFile: pid, application name, host name. Because
  // the pid is dead, the new job treats the lock as stale.
  std::ofstream(folder / ".vidlark.lock") << child << "\nvidlark\n"
                                          << QSysInfo::machineHostName().toStdString() << "\n";
  RecordingWindow again;
  EXPECT_EQ(DownloadWorker(again, settings), JobOutcome::Finished);
  // Two files mean the dead job's .part file was removed and both videos were saved.
  EXPECT_EQ(FileNames(folder).size(), 2u) << "the dead job's leftovers are swept, the videos saved";
  EXPECT_FALSE(fs::exists(folder / ".vidlark.lock")) << "released at the end";
}

TEST_F(ArchiveTest, AFullDiskEndsTheJob) {
  std::vector<FakeVideo> videos = Videos(3);
  // Each media file is 4000 bytes.
  for (FakeVideo& video : videos) video.media = std::string(4000, 'm');
  service.SetVideos(videos);
  fs::path folder = UserFolder();
  // ENOSPC after 6000 bytes: video 1 (4000 bytes) fits, and video 2 fails 2000 bytes in.
  SetWriteFaultForTesting(WriteFault{ENOSPC, 6000});  // room for one video and a half
  JobOutcome outcome = DownloadWorker(window, settings);
  // The fault is cleared straight after the run so that nothing later in the test writes with it.
  SetWriteFaultForTesting(std::nullopt);
  EXPECT_EQ(outcome, JobOutcome::Failed);
  EXPECT_EQ(window.status(0), VideoStatus::SavedNow);
  EXPECT_EQ(window.status(1), VideoStatus::Failed);
  EXPECT_EQ(window.reason(1), "无法写入文件：No space left on device");
  // A full disk stops the listing, so video 3 never gets a row and only two media requests are
  // made.
  EXPECT_EQ(window.rowCount(), 2) << "no further video is looked at";
  EXPECT_EQ(Count().media, 2u);
  EXPECT_EQ(window.messages(), (std::vector<std::string>{"磁盘已满，下载已停止。请腾出空间后再试"}));
  // Video 2's partial data is left nowhere in the folder.
  EXPECT_EQ(FileNames(folder), (Names{"video 1_2017-9-06 14-59-59.MP4"})) << "nothing partial";

  // Other write failures stay with their video.
  SetWriteFaultForTesting(WriteFault{EIO, 0});
  RecordingWindow again;
  EXPECT_EQ(DownloadWorker(again, settings), JobOutcome::Finished);
  SetWriteFaultForTesting(std::nullopt);
  EXPECT_EQ(again.status(1), VideoStatus::Failed);
  EXPECT_EQ(again.status(2), VideoStatus::Failed);
  EXPECT_EQ(again.reason(2), "无法写入文件：Input/output error");
}

TEST_F(ArchiveTest, SavedFilesCarryTheirVideosTime) {
  service.SetVideos(Videos(2));
  fs::path folder = UserFolder();
  fs::path existing = Under(folder, "video 2_2017-9-06 14-59-58.MP4");
  std::ofstream(existing) << "the user's own";
  auto before = fs::last_write_time(existing);
  RunJob();
  auto saved = fs::last_write_time(Under(folder, "video 1_2017-9-06 14-59-59.MP4"));
  // Rounding down to whole seconds compares only the part a file time reliably carries. 1504681199
  // is video 1's publish time.
  EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(saved)).time_since_epoch().count(),
            1504681199);
  // Video 2's file already existed, so the job leaves its modification time as it was.
  EXPECT_EQ(fs::last_write_time(existing), before) << "a file that was there is never touched";
}

TEST_F(ArchiveTest, EachSavedFileIsRecordedWithItsDigest) {
  service.SetVideos(Videos(3));
  fs::path folder = UserFolder();
  // Video 3's file is put in place before the run, so the job finds it rather than saving it.
  std::ofstream(Under(folder, "video 3_2017-9-06 14-59-57.MP4")) << "the user's own";
  RunJob();
  const ArchiveIndex archive = ReadArchive(folder);
  ASSERT_EQ(archive.size(), 3u);
  for (const auto& [id, video] : archive.Videos()) {
    std::optional<FileDigest> file = HashFile(folder / fs::path(std::u8string(video.file.begin(), video.file.end())));
    ASSERT_TRUE(file) << video.file;
    // Only files the job wrote itself get a digest in the archive. The found file is recorded with
    // an empty sha256.
    EXPECT_EQ(video.sha256, id == "3" ? "" : file->sha256) << "a file found there was not saved by the job";
  }
}

}  // namespace
}  // namespace vidlark::testing

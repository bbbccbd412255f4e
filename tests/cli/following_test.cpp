// The followed profiles from the console: --follow, --unfollow and
// --followed against the settings file beside a portable copy, which the
// window shares.
#include "cli/following.h"

#include <QDateTime>
#include <QSettings>
#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

#include "cli_fixture.h"
#include "job/user_archive.h"
#include "util/code_page.h"

namespace vidlark::testing {
namespace {

namespace fs = std::filesystem;

class FollowingTest : public ::testing::Test {
 protected:
  void SetUp() override { program = CopyCliInto(copy.path()); }
  fs::path SettingsFile() const { return copy.path() / "vidlark.ini"; }
  std::string SettingsText() const {
    std::ifstream in(SettingsFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<QJsonObject> Followed(const QStringList& extra = {}) {
    CliResult listed = RunCliCopy(program, QStringList{"--followed", "--json"} + extra);
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    std::vector<QJsonObject> profiles;
    for (const std::string& line : listed.lines) profiles.push_back(JsonLine(line));
    return profiles;
  }

  TempFolder copy;
  fs::path program;
};

TEST_F(FollowingTest, FollowUnfollowAndListKeepOneEntryEachInTheSharedFile) {
  CliResult followed = RunCliCopy(program, {"--follow", "123", "456", "123"});
  EXPECT_EQ(followed.exitCode, 0) << followed.err;
  EXPECT_EQ(followed.lines, (std::vector<std::string>{"已关注：123", "已关注：456"}));
  EXPECT_EQ(RunCliCopy(program, {"--follow", "456"}).lines, (std::vector<std::string>{"已在关注中：456"}));

  // An archive of two videos in 123's folder below the program: the portable copy's save folder.
  const fs::path folder = copy.path() / Utf8Path("视频保存") / "123";
  fs::create_directories(folder);
  std::ofstream(folder / ".vidlark-archive")
      << R"({"id":"1","file":"a.MP4","size":1,"publishSeconds":1,"description":"a","timeText":"t"})"
      << "\n"
      << R"({"id":"2","file":"b.MP4","size":1,"publishSeconds":2,"description":"b","timeText":"t"})"
      << "\n";
  std::vector<QJsonObject> profiles = Followed();
  ASSERT_EQ(profiles.size(), 2u);
  EXPECT_EQ(profiles[0]["userId"].toString(), "123");
  EXPECT_EQ(profiles[0]["folder"].toString(), PathArgument(folder));
  EXPECT_EQ(profiles[0]["archived"].toInt(), 2);
  EXPECT_EQ(profiles[0]["label"].toString(), "");
  EXPECT_TRUE(profiles[0]["lastWholePass"].isNull());
  EXPECT_EQ(profiles[1]["userId"].toString(), "456");
  EXPECT_EQ(profiles[1]["archived"].toInt(), 0);

  // The window's own setting decides the folder; --dir wins over it.
  TempFolder elsewhere;
  {
    QSettings store(PathArgument(SettingsFile()), QSettings::IniFormat);
    store.setValue("downloads/saveFolder", PathArgument(elsewhere.path()));
  }
  EXPECT_EQ(Followed()[0]["folder"].toString(), PathArgument(elsewhere.path() / Utf8Path("视频保存") / "123"));
  EXPECT_EQ(Followed({"--dir", PathArgument(copy.path())})[0]["folder"].toString(), PathArgument(folder));

  CliResult unfollowed = RunCliCopy(program, {"--unfollow", "123", "789"});
  EXPECT_EQ(unfollowed.exitCode, 0);
  EXPECT_EQ(unfollowed.lines, (std::vector<std::string>{"已取消关注：123", "未关注：789"}));
  profiles = Followed();
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0]["userId"].toString(), "456");
  EXPECT_TRUE(fs::exists(folder / ".vidlark-archive")) << "its files and archive stay";
  EXPECT_NE(SettingsText().find("downloads"), std::string::npos) << "the window's settings stay";
}

// The settings file is written beside itself and renamed over the old one: a
// run killed after the write and before the rename (a fault put there, not a
// race) leaves the old file whole, and the next run writes on from it.
TEST_F(FollowingTest, AKillBetweenWriteAndRenameLeavesTheOldFile) {
  ASSERT_EQ(RunCliCopy(program, {"--follow", "123", "456"}).exitCode, 0);
  const std::string before = SettingsText();
  QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
  // A library preloaded before AddressSanitizer's runtime (in sanitized builds).
  sanitizer += QString(sanitizer.isEmpty() ? "" : ":") + "verify_asan_link_order=0";
  CliResult killed = RunCliCopy(program, {"--follow", "789"},
                                {"LD_PRELOAD=" VIDLARK_KILL_BEFORE_RENAME, "VIDLARK_KILL_BEFORE_RENAME_TO=vidlark.ini",
                                 "ASAN_OPTIONS=" + sanitizer});
  EXPECT_EQ(killed.exitCode, -1) << "killed: " << killed.err;
  EXPECT_EQ(SettingsText(), before) << "the old file, whole";
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(copy.path())) {
    const std::string name = entry.path().filename().string();
    // Besides the locks the killed run held (QSettings' own and the writers' turn), taken over once stale.
    if (name.starts_with("vidlark.ini.") && name != "vidlark.ini.lock" && name != "vidlark.ini.writer") {
      written.push_back(name);
    }
  }
  EXPECT_EQ(written.size(), 1u) << "the new file was written beside it";

  ASSERT_EQ(RunCliCopy(program, {"--follow", "789"}).exitCode, 0);
  std::vector<std::string> ids;
  for (const QJsonObject& profile : Followed()) ids.push_back(profile["userId"].toString().toStdString());
  EXPECT_EQ(ids, (std::vector<std::string>{"123", "456", "789"}));
}

// Writers take turns on a fresh read of the file: thirty runs at once keep
// thirty profiles, and each changes only its own entry.
TEST_F(FollowingTest, ThirtyFollowsAtOnceKeepThirtyProfiles) {
  std::vector<std::unique_ptr<QProcess>> runs;
  for (int n = 1; n <= 30; ++n) {
    runs.push_back(std::make_unique<QProcess>());
    StartCliCopy(*runs.back(), program, {"--follow", QString::number(1000 + n)});
  }
  for (auto& run : runs) EXPECT_EQ(FinishCli(*run).exitCode, 0);
  std::set<std::string> ids;
  for (const QJsonObject& profile : Followed()) ids.insert(profile["userId"].toString().toStdString());
  EXPECT_EQ(ids.size(), 30u);
}

// However the list's count is damaged (missing, two of them, not a number),
// every entry present is read, and a follow keeps them all.
TEST_F(FollowingTest, ADamagedCountReadsEveryEntryAndLosesNoneWhenWritten) {
  const std::string entries = "1\\id=123\n1\\label=Cats\n2\\id=456\n3\\id=not an id\n";
  for (const std::string& count : {std::string(""), std::string("size=1\nsize=1\n"), std::string("size=1x\n")}) {
    std::ofstream(SettingsFile(), std::ios::trunc) << "[followed]\n" << entries << count;
    std::vector<QJsonObject> profiles = Followed();
    ASSERT_EQ(profiles.size(), 2u) << count;
    ASSERT_EQ(RunCliCopy(program, {"--follow", "789"}).exitCode, 0) << count;
    profiles = Followed();
    ASSERT_EQ(profiles.size(), 3u) << count;
    EXPECT_EQ(profiles[0]["label"].toString(), "Cats") << count;
    EXPECT_EQ(profiles[1]["userId"].toString(), "456") << count;
    EXPECT_EQ(profiles[2]["userId"].toString(), "789") << count;
    EXPECT_NE(SettingsText().find("not an id"), std::string::npos) << "an entry that cannot be read stays in the file";
  }
}

// A settings file that cannot be read says nothing about what is followed:
// every command that needs the list ends with 1 and the reason, and nothing
// is written over it.
TEST_F(FollowingTest, ASettingsFileThatCannotBeReadIsNeverTakenForAnEmptyList) {
  fs::create_directory(SettingsFile());  // a folder where the file should be: no reading it, as root too
  for (const QStringList& arguments :
       {QStringList{"--followed"}, QStringList{"--check-followed", "--service", "http://127.0.0.1:1"},
        QStringList{"--verify", "--followed"}, QStringList{"--follow", "123"}, QStringList{"--unfollow", "123"}}) {
    CliResult refused = RunCliCopy(program, arguments);
    EXPECT_EQ(refused.exitCode, 1) << arguments.join(' ').toStdString();
    EXPECT_NE(refused.err.find("vidlark.ini"), std::string::npos) << arguments.join(' ').toStdString() << refused.err;
  }
  CliResult completion = RunCliCopy(program, {"--followed-ids"});
  EXPECT_EQ(completion.exitCode, 1);
  EXPECT_TRUE(completion.out.empty() && completion.err.empty()) << "the completion stays quiet";
  EXPECT_TRUE(fs::is_directory(SettingsFile()));
}

// A label is the user's words, shown on a terminal as text: an escape
// sequence in it (a window title, a cleared line) is not acted on.
TEST_F(FollowingTest, ControlCharactersInALabelAreShownNotActedOn) {
  ASSERT_EQ(RunCliCopy(program, {"--follow", "123"}).exitCode, 0);
  {
    QSettings store(PathArgument(SettingsFile()), QSettings::IniFormat);
    ASSERT_TRUE(SetLabel(store, "123", QString::fromUtf8("cat\x1b]0;owned\x07\x1b[2K")));
  }
  const std::optional<std::string> shown = RunOnTerminal(program, {"--followed"});
  ASSERT_TRUE(shown);
  EXPECT_NE(shown->find("cat\\x1B]0;owned\\x07\\x1B[2K"), std::string::npos) << *shown;
  EXPECT_EQ(shown->find('\x1b'), std::string::npos);
  EXPECT_EQ(shown->find('\x07'), std::string::npos);
}

TEST_F(FollowingTest, AnIdThatIsNoIdChangesNothing) {
  ASSERT_EQ(RunCliCopy(program, {"--follow", "123"}).exitCode, 0);
  const std::string before = SettingsText();
  for (const QStringList& arguments :
       {QStringList{"--follow", "456", "12a"}, QStringList{"--unfollow", "123", "-1"}, QStringList{"--follow"},
        QStringList{"--followed", "123"}, QStringList{"--follow", "--list-archive", "123"}}) {
    CliResult refused = RunCliCopy(program, arguments);
    EXPECT_EQ(refused.exitCode, 2) << arguments.join(' ').toStdString();
    EXPECT_TRUE(refused.out.empty()) << arguments.join(' ').toStdString();
  }
  EXPECT_EQ(SettingsText(), before);
}

TEST_F(FollowingTest, EntriesThatCannotBeReadAreLeftOutAlone) {
  std::ofstream(SettingsFile()) << "[downloads]\nparallel=5\n"
                                << "[followed]\n"
                                << "1\\id=123\n1\\label=Cats\n"
                                << "2\\id=not an id\n"
                                << "3\\id=123\n"  // followed twice
                                << "4\\label=no id at all\n"
                                << "5\\id=99999999999999999999999\n"
                                << "6\\id=456\n"
                                << "size=6\n";
  std::vector<QJsonObject> profiles = Followed();
  ASSERT_EQ(profiles.size(), 2u);
  EXPECT_EQ(profiles[0]["userId"].toString(), "123");
  EXPECT_EQ(profiles[0]["label"].toString(), "Cats");
  EXPECT_EQ(profiles[1]["userId"].toString(), "456");
  ASSERT_EQ(RunCliCopy(program, {"--follow", "789"}).exitCode, 0);
  profiles = Followed();
  ASSERT_EQ(profiles.size(), 3u) << "the readable entries stay";
  EXPECT_EQ(profiles[0]["label"].toString(), "Cats");
  EXPECT_EQ(profiles[2]["userId"].toString(), "789");
  EXPECT_NE(SettingsText().find("parallel=5"), std::string::npos);

  // A size that no file could mean reads no entry beyond those there.
  std::ofstream(SettingsFile()) << "[followed]\n1\\id=123\nsize=2147483647\n";
  profiles = Followed();
  ASSERT_EQ(profiles.size(), 1u);
}

class CheckFollowedTest : public FollowingTest {
 protected:
  static FakeVideo Video(int n) {
    return FakeVideo{"\"" + std::to_string(n) + "\"", "视频 " + std::to_string(n), std::to_string(1504681200 - n),
                     "media-bytes-of-" + std::to_string(n)};
  }
  void SetVideos(int count) {
    std::vector<FakeVideo> videos;
    for (int n = 1; n <= count; ++n) videos.push_back(Video(n));
    service.SetVideos(videos);
  }
  CliResult Check(const QStringList& extra = {}) {
    return RunCliCopy(
        program,
        QStringList{"--check-followed", "--json", "--service", QString::fromStdString(service.base())} + extra);
  }
  size_t ListPagesSince(size_t before) const { return service.targets("/share/load_videos/").size() - before; }
  fs::path UserFolder() const { return saves.path() / Utf8Path("视频保存") / "123"; }
  // The archive as if its last whole pass had been `daysAgo` days ago.
  void WholePassDaysAgo(int daysAgo) {
    const fs::path archive = UserFolder() / ".vidlark-archive";
    std::ifstream in(archive);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
      if (line.find("\"wholePass\"") == std::string::npos) kept += line + "\n";
    }
    in.close();
    const auto at = std::chrono::duration_cast<std::chrono::seconds>(
                        std::chrono::system_clock::now().time_since_epoch() - std::chrono::hours(24 * daysAgo))
                        .count();
    std::ofstream(archive, std::ios::trunc) << kept << "{\"wholePass\":" << at << "}\n";
  }
  void SetUp() override {
    FollowingTest::SetUp();
    ASSERT_EQ(RunCliCopy(program, {"--follow", "123"}).exitCode, 0);
    QSettings store(PathArgument(SettingsFile()), QSettings::IniFormat);
    store.setValue("downloads/saveFolder", PathArgument(saves.path()));
  }

  FakeVidlarkService service;
  TempFolder saves;
};

TEST_F(CheckFollowedTest, SavesWhereTheWindowSavesUnlessTheCommandLineSaysOtherwise) {
  SetVideos(5);
  CliResult checked = Check();
  EXPECT_EQ(checked.exitCode, 0) << checked.err;
  EXPECT_EQ(ReadArchive(UserFolder()).size(), 5u) << "the window's save folder, one archive per creator";
  std::vector<QJsonObject> profiles = Followed();
  ASSERT_EQ(profiles.size(), 1u);
  QJsonObject last = profiles[0]["lastCheck"].toObject();
  EXPECT_EQ(last["outcome"].toString(), "new");
  EXPECT_EQ(last["saved"].toInt(), 5);
  EXPECT_FALSE(profiles[0]["lastWholePass"].isNull()) << "the first check lists the whole profile";

  TempFolder other;
  EXPECT_EQ(Check({"--dir", PathArgument(other.path())}).exitCode, 0);
  EXPECT_EQ(ReadArchive(other.path() / Utf8Path("视频保存") / "123").size(), 5u) << "--dir wins";
}

TEST_F(CheckFollowedTest, WindowFolderSavesWhereTheWindowSaves) {
  SetVideos(2);
  const QStringList at{"--service", QString::fromStdString(service.base())};
  CliResult saved = RunCliCopy(program, QStringList{"--json", "--window-folder", "456"} + at);
  EXPECT_EQ(saved.exitCode, 0) << saved.err;
  EXPECT_EQ(ReadArchive(saves.path() / Utf8Path("视频保存") / "456").size(), 2u);
  CliResult listed = RunCliCopy(program, {"--json", "--window-folder", "--list-archive", "456"});
  EXPECT_EQ(listed.lines.size(), 2u);
  EXPECT_EQ(RunCliCopy(program, QStringList{"--window-folder", "--dir", "/tmp", "456"} + at).exitCode, 2);
}

TEST_F(CheckFollowedTest, AWholePassComesWhenTheLastIsAWeekOldOrWhenAskedFor) {
  SetVideos(30);  // two list pages
  ASSERT_EQ(Check().exitCode, 0);
  EXPECT_EQ(ReadArchive(UserFolder()).size(), 30u);
  SetVideos(29);  // the oldest video is deleted

  // A recent whole pass: a quick check, which stops after three saved videos and marks nothing.
  size_t before = service.targets("/share/load_videos/").size();
  ASSERT_EQ(Check().exitCode, 0);
  EXPECT_EQ(ListPagesSince(before), 1u);
  EXPECT_FALSE(ReadArchive(UserFolder()).Find("30")->goneSince);

  // Eight days later: the whole profile, which notices the deleted video.
  WholePassDaysAgo(8);
  before = service.targets("/share/load_videos/").size();
  ASSERT_EQ(Check().exitCode, 0);
  EXPECT_EQ(ListPagesSince(before), 2u);
  ArchiveIndex archive = ReadArchive(UserFolder());
  EXPECT_TRUE(archive.Find("30")->goneSince);
  ASSERT_TRUE(archive.LastWholePass());
  QJsonObject last = Followed()[0]["lastCheck"].toObject();
  EXPECT_EQ(last["outcome"].toString(), "gone");
  EXPECT_EQ(last["gone"].toInt(), 1);

  // --full: a whole pass however recent the last.
  before = service.targets("/share/load_videos/").size();
  ASSERT_EQ(Check({"--full"}).exitCode, 0);
  EXPECT_EQ(ListPagesSince(before), 2u);
  EXPECT_EQ(Followed()[0]["lastCheck"].toObject()["outcome"].toString(), "none");
}

// A follow and an unfollow made while a check runs survive its records.
TEST_F(CheckFollowedTest, AFollowAndAnUnfollowDuringACheckSurviveIt) {
  SetVideos(3);
  for (int n = 1; n <= 3; ++n) service.SetMediaFault(std::to_string(n), MediaFault::Slow);
  ASSERT_EQ(RunCliCopy(program, {"--follow", "555"}).exitCode, 0);
  QProcess check;
  StartCliCopy(check, program, {"--check-followed", "--service", QString::fromStdString(service.base())});
  // The check has read the list once its first video is being fetched.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (service.targets("/media/").empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(service.targets("/media/").empty());
  ASSERT_EQ(RunCliCopy(program, {"--follow", "999"}).exitCode, 0);
  ASSERT_EQ(RunCliCopy(program, {"--unfollow", "555"}).exitCode, 0);
  EXPECT_NE(FinishCli(check).exitCode, -1);
  std::vector<std::string> ids;
  for (const QJsonObject& profile : Followed()) ids.push_back(profile["userId"].toString().toStdString());
  EXPECT_EQ(ids, (std::vector<std::string>{"123", "999"}));
  EXPECT_FALSE(Followed()[0]["lastCheck"].isNull()) << "the check of 123 is recorded";
}

// A whole pass recorded by a clock set ahead counts as none: the next check
// with the right time lists the profile whole (and notices what was deleted).
TEST_F(CheckFollowedTest, AWholePassRecordedInTheFutureDoesNotHoldTheNextOneBack) {
  SetVideos(30);
  ASSERT_EQ(Check().exitCode, 0);
  QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
  sanitizer += QString(sanitizer.isEmpty() ? "" : ":") + "verify_asan_link_order=0";
  const QStringList eightDaysAhead{"LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1", "FAKETIME=+8d",
                                   "FAKETIME_DONT_FAKE_MONOTONIC=1", "ASAN_OPTIONS=" + sanitizer};
  size_t before = service.targets("/share/load_videos/").size();
  CliResult ahead = RunCliCopy(
      program, {"--check-followed", "--json", "--service", QString::fromStdString(service.base())}, eightDaysAhead);
  ASSERT_EQ(ahead.exitCode, 0) << ahead.err;
  EXPECT_EQ(ListPagesSince(before), 2u) << "eight days on: a whole pass";
  ASSERT_GT(*ReadArchive(UserFolder()).LastWholePass(), QDateTime::currentSecsSinceEpoch() + 7 * 86400);

  SetVideos(29);  // the oldest is deleted
  before = service.targets("/share/load_videos/").size();
  ASSERT_EQ(Check().exitCode, 0);
  EXPECT_EQ(ListPagesSince(before), 2u) << "a pass in the future is no pass";
  EXPECT_TRUE(ReadArchive(UserFolder()).Find("30")->goneSince);
  before = service.targets("/share/load_videos/").size();
  ASSERT_EQ(Check().exitCode, 0);
  EXPECT_EQ(ListPagesSince(before), 1u) << "the pass just made counts: a quick check";
}

// The window's proxy holds for every unattended run: one that cannot be used
// stops the run with its reason, and one that does not answer fails it;
// neither ever becomes a direct connection to the service.
TEST_F(CheckFollowedTest, TheWindowsProxyIsNeverBypassed) {
  SetVideos(2);
  const QStringList at{"--service", QString::fromStdString(service.base())};
  struct Case {
    const char* url;
    const char* why;  // in what the run says, or empty
  };
  for (const Case& c : {Case{"http://127.0.0.1:0", "代理地址无法使用"},
                        Case{"http://127.0.0.1:3128/path", "代理地址无法使用"}, Case{"http://127.0.0.1:1", ""}}) {
    {
      QSettings store(PathArgument(SettingsFile()), QSettings::IniFormat);
      store.setValue("proxy/kind", "url");
      store.setValue("proxy/url", c.url);
    }
    const size_t before = service.requests().size();
    for (const QStringList& run : {QStringList{"--check-followed"} + at, QStringList{"--window-folder", "456"} + at}) {
      CliResult refused = RunCliCopy(program, run);
      EXPECT_EQ(refused.exitCode, 1) << c.url << " " << run.join(' ').toStdString() << refused.err;
      if (*c.why != 0) {
        EXPECT_NE(refused.err.find(c.why), std::string::npos) << refused.err;
      }
    }
    EXPECT_EQ(service.requests().size(), before) << c.url << ": nothing reached the service directly";
  }
  // --proxy on the command line wins over the window's.
  CliResult direct = RunCliCopy(program, QStringList{"--window-folder", "--proxy", "", "456"} + at);
  EXPECT_EQ(direct.exitCode, 0) << direct.err;
}

// A profile's own timer (vidlark-check@<ID>) runs the check a followed
// profile gets: the window's folder, a whole pass when one is due, the record.
TEST_F(CheckFollowedTest, TheIdsGivenAreCheckedAsFollowedProfilesAre) {
  SetVideos(30);
  const QStringList check{"--check-followed", "--service", QString::fromStdString(service.base()), "123"};
  ASSERT_EQ(RunCliCopy(program, check).exitCode, 0);
  EXPECT_EQ(ReadArchive(UserFolder()).size(), 30u);
  EXPECT_TRUE(ReadArchive(UserFolder()).LastWholePass()) << "the first check lists the profile whole";
  const size_t before = service.targets("/share/load_videos/").size();
  ASSERT_EQ(RunCliCopy(program, check).exitCode, 0);
  EXPECT_EQ(ListPagesSince(before), 1u) << "then a quick one";
  EXPECT_FALSE(Followed()[0]["lastCheck"].isNull()) << "recorded for the followed profile";
}

// Commands that need no working folder work from one that was deleted.
TEST_F(FollowingTest, ADeletedWorkingFolderBreaksNoCommandThatDoesNotNeedIt) {
  ASSERT_EQ(RunCliCopy(program, {"--follow", "123"}).exitCode, 0);
  TempFolder gone;
  const fs::path folder = gone.path() / "gone";
  // The shell enters the folder, removes it, and runs the command there.
  auto runIn = [&](const QString& arguments) {
    fs::create_directory(folder);
    QProcess run;
    run.start("/bin/sh", {"-c", "cd \"$1\" && rmdir \"$1\" && exec \"$2\" " + arguments, "sh", PathArgument(folder),
                          PathArgument(program)});
    EXPECT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << arguments.toStdString();
    return run.exitCode();
  };
  for (const char* arguments : {"--followed-ids", "--follow 456", "--followed", "--unfollow 456"}) {
    EXPECT_EQ(runIn(arguments), 0) << arguments;
  }
  EXPECT_EQ(runIn("--service http://127.0.0.1:1 123"), 1) << "a job saves below the working folder: it says it is gone";
}

TEST_F(CheckFollowedTest, AFailedCheckIsRecordedWithItsReason) {
  service.SetVideos({});
  CliResult checked = RunCliCopy(program, {"--check-followed", "--service", "http://127.0.0.1:1"});
  EXPECT_EQ(checked.exitCode, 1);
  QJsonObject last = Followed()[0]["lastCheck"].toObject();
  EXPECT_EQ(last["outcome"].toString(), "failed");
  EXPECT_NE(last["reason"].toString().toStdString().find("连接被拒绝"), std::string::npos)
      << last["reason"].toString().toStdString();
}

TEST(CheckNotice, SaysWhatTheWholeCheckChangedOrNothing) {
  auto end = [](JobOutcome outcome, std::int32_t saved, std::int32_t failed, std::int32_t gone) {
    CheckEnd profile;
    profile.outcome = outcome;
    profile.summary = JobSummary{};
    profile.summary->savedNow = saved;
    profile.summary->failed = failed;
    profile.newlyGone = gone;
    return profile;
  };
  struct Case {
    std::vector<CheckEnd> ends;
    std::string notice;
  };
  const Case cases[] = {
      {{end(JobOutcome::Finished, 0, 0, 0), end(JobOutcome::Finished, 0, 0, 0)}, ""},
      {{end(JobOutcome::Finished, 3, 1, 0), end(JobOutcome::Finished, 2, 0, 0), end(JobOutcome::Finished, 0, 0, 2)},
       "3 位用户：新增 5 个，失败 1 个，已从主页消失 2 个"},
      {{end(JobOutcome::Finished, 0, 0, 0), end(JobOutcome::Failed, 0, 0, 0)},
       "2 位用户：新增 0 个，失败 0 个，已从主页消失 0 个；1 位用户检查失败"},
  };
  for (const Case& c : cases) EXPECT_EQ(GbkToUtf8(CheckNotice(c.ends)), c.notice);
}

}  // namespace
}  // namespace vidlark::testing

// Keeping archives current with vidlark-cli: several profiles in one run,
// videos that left a profile, the catalogue of an archive, and the notice on
// the desktop at the end of a profile.
#include <QCoreApplication>
#include <QLockFile>
#include <fstream>
#include <map>
#include <optional>

#include "cli/batch_file.h"
#include "cli/cli_fixture.h"
#include "support/bus_services.h"
#include "support/folder_names.h"
#include "support/private_session_bus.h"
#include "support/wait.h"

namespace vidlark::testing {
namespace {

namespace fs = std::filesystem;

class ProfilesTest : public CliTest {
 protected:
  // Videos 1 to n, newest first, as a profile lists them.
  static std::vector<FakeVideo> Videos(int n) {
    std::vector<FakeVideo> videos;
    for (int i = 1; i <= n; ++i) videos.push_back(Video(i, std::to_string(1504681200 - i * 60)));
    return videos;
  }
  // The JSON lines of a run, grouped by their "userId" in the order the profiles ran.
  static std::vector<std::pair<std::string, std::vector<QJsonObject>>> ByProfile(const CliResult& result) {
    std::vector<std::pair<std::string, std::vector<QJsonObject>>> profiles;
    for (const std::string& line : result.lines) {
      QJsonObject event = JsonLine(line);
      std::string user = event["userId"].toString().toStdString();
      if (event["event"] == "total") continue;
      if (profiles.empty() || profiles.back().first != user) profiles.push_back({user, {}});
      profiles.back().second.push_back(event);
    }
    return profiles;
  }
  std::vector<QJsonObject> Catalogue(const std::string& id) {
    CliResult listed = RunCli(Args({"--list-archive", "--json", QString::fromStdString(id)}));
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    std::vector<QJsonObject> videos;
    for (const std::string& line : listed.lines) videos.push_back(JsonLine(line));
    return videos;
  }
};

TEST(BatchFileTest, OneIdALineBlanksTrimmedCommentsAndEmptyLinesSkipped) {
  std::vector<cli::BatchLine> ids = cli::BatchFileIds("# my creators\n\n  111  \r\n\t222\n   # not this\n333");
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[0].id, "111");
  EXPECT_EQ(ids[0].number, 3);
  EXPECT_EQ(ids[1].id, "222");
  EXPECT_EQ(ids[2].id, "333");
  EXPECT_EQ(ids[2].number, 6);
  EXPECT_TRUE(cli::BatchFileIds("").empty());
  EXPECT_TRUE(cli::BatchFileIds("\n\n#\n").empty());
}

TEST_F(ProfilesTest, SeveralProfilesRunInTurnEachAsARunOfItsOwn) {
  service.SetVideos(Videos(2));
  fs::path batch = folder.path() / "creators.txt";
  std::ofstream(batch) << "# the ones I follow\n\n  222  \n\t333\n111\n";

  // The command line's IDs first, then the batch file's; an ID given twice runs once.
  CliResult result = RunCli(Args({"--json", "111", "--batch-file", PathArgument(batch)}));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  auto profiles = ByProfile(result);
  ASSERT_EQ(profiles.size(), 3u) << result.out;
  const std::string expected[] = {"111", "222", "333"};
  for (size_t i = 0; i < 3; ++i) {
    const auto& [user, events] = profiles[i];
    EXPECT_EQ(user, expected[i]);
    ASSERT_EQ(events.size(), 3u) << user;
    EXPECT_EQ(events[0]["event"], "video");
    EXPECT_EQ(events[0]["number"].toInt(), 1) << "each profile numbers its own rows";
    EXPECT_EQ(events[2]["event"], "end");
    EXPECT_EQ(events[2]["saved"].toInt(), 2);
    EXPECT_EQ(events[2]["folder"].toString().toStdString(), UserFolder(user).string());
    EXPECT_EQ(FileNames(UserFolder(user)).size(), 2u) << user;
  }
  QJsonObject total = JsonLine(result.lines.back());
  EXPECT_EQ(total["event"], "total");
  EXPECT_EQ(total["profiles"].toInt(), 3);
  EXPECT_EQ(total["saved"].toInt(), 6);
  EXPECT_EQ(total["notFinished"].toInt(), 0);

  // The batch on standard input, on a console: a heading per profile and the total last.
  QProcess process;
  StartCli(process, Args({"--batch-file", "-"}));
  process.write("111\n# and\n222\n");
  process.closeWriteChannel();
  CliResult plain = FinishCli(process);
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(plain.lines.front(), "—— 用户ID 111 ——");
  EXPECT_NE(std::find(plain.lines.begin(), plain.lines.end(), "—— 用户ID 222 ——"), plain.lines.end());
  EXPECT_EQ(plain.lines.back(), "共 2 个用户：本次保存 0 个，已保存 4 个，失败 0 个");
}

TEST_F(ProfilesTest, ARefusedProfileDoesNotStopTheOthersAndTheWorstStatusWins) {
  service.SetVideos(Videos(1));
  // The second profile's list is refused; every profile's only video fails in the second round.
  service.SetListOverride([](int n) -> std::optional<std::string> {
    if (n == 1) return std::string(R"({"status_code":8,"data":{"prompts":"用户不存在"}})");
    return std::nullopt;
  });
  CliResult result = RunCli(Args({"--json", "111", "222", "333"}));
  EXPECT_EQ(result.exitCode, 1) << "a refused profile is a failed run";
  auto profiles = ByProfile(result);
  ASSERT_EQ(profiles.size(), 3u);
  EXPECT_EQ(profiles[1].second.back()["outcome"], "refused");
  EXPECT_EQ(profiles[2].second.back()["outcome"], "finished");
  EXPECT_EQ(FileNames(UserFolder("111")).size(), 1u);
  EXPECT_EQ(FileNames(UserFolder("333")).size(), 1u);
  EXPECT_EQ(JsonLine(result.lines.back())["notFinished"].toInt(), 1);

  // Failed videos (3) in one profile and a finished one (0): 3.
  service.SetListOverride(nullptr);
  service.SetMediaFault("1", MediaFault::NotFound);
  CliResult someFailed = RunCli(Args({"111", "444"}));
  EXPECT_EQ(someFailed.exitCode, 3) << someFailed.out;
  EXPECT_EQ(someFailed.lines.back(), "共 2 个用户：本次保存 0 个，已保存 1 个，失败 1 个");
}

TEST_F(ProfilesTest, VideosThatLeftTheProfileAreMarkedAndComeBack) {
  std::vector<FakeVideo> all = Videos(5);
  service.SetVideos(all);
  ASSERT_EQ(RunCli(Args({"123"})).exitCode, 0);
  const std::vector<std::string> files = FileNames(UserFolder());
  ASSERT_EQ(files.size(), 5u);

  // The creator deletes videos 2 and 4.
  service.SetVideos({all[0], all[2], all[4]});
  CliResult first = RunCli(Args({"--json", "123"}));
  EXPECT_EQ(first.exitCode, 0) << first.err;
  std::map<std::string, std::string> gone;  // id: file
  for (const std::string& line : first.lines) {
    QJsonObject event = JsonLine(line);
    if (event["event"] == "gone") gone[event["id"].toString().toStdString()] = event["file"].toString().toStdString();
  }
  EXPECT_EQ(gone, (std::map<std::string, std::string>{{"2", "视频 2_2017-9-06 14-58-00.MP4"},
                                                      {"4", "视频 4_2017-9-06 14-56-00.MP4"}}));
  EXPECT_EQ(JsonLine(first.lines.back())["gone"].toInt(), 2);
  EXPECT_EQ(FileNames(UserFolder()), files) << "the files of gone videos stay";

  // The catalogue marks them, newest first, without a request and while a job holds the folder.
  QLockFile running(PathArgument(UserFolder() / ".vidlark.lock"));
  ASSERT_TRUE(running.tryLock(0));
  const size_t requests = service.requests().size();
  std::vector<QJsonObject> catalogue = Catalogue("123");
  ASSERT_EQ(catalogue.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    const QJsonObject& video = catalogue[i];
    EXPECT_EQ(video["id"].toString().toStdString(), std::to_string(i + 1));
    EXPECT_TRUE(video["present"].toBool());
    EXPECT_EQ(video["size"].toInt(), static_cast<int>(all[i].media.size()));
    EXPECT_EQ(video["description"].toString().toStdString(), "视频 " + std::to_string(i + 1));
    const bool isGone = i == 1 || i == 3;
    EXPECT_EQ(video["goneSince"].isDouble(), isGone) << i;
    EXPECT_EQ(video["goneSince"].isNull(), !isGone) << i;
  }
  EXPECT_EQ(catalogue[0]["publishTime"].toString().toStdString(), "2017-9-06 14:59:00");
  CliResult plain = RunCli(Args({"--list-archive", "123"}));
  ASSERT_EQ(plain.lines.size(), 6u);
  EXPECT_TRUE(plain.lines[0].starts_with("用户ID 123：存档中 5 个视频")) << plain.lines[0];
  EXPECT_NE(plain.lines[2].find("[已从主页消失，"), std::string::npos) << plain.lines[2];
  EXPECT_EQ(plain.lines[1].find("[已从主页消失"), std::string::npos) << plain.lines[1];
  EXPECT_EQ(service.requests().size(), requests);
  running.unlock();

  // Counted on every whole listing, told only once; the console's summary says it.
  CliResult again = RunCli(Args({"123"}));
  ASSERT_GE(again.lines.size(), 2u);
  EXPECT_TRUE(
      again.lines[again.lines.size() - 2].starts_with("本次保存 0 个，已保存 3 个，失败 0 个，已从主页消失 2 个"))
      << again.out;
  EXPECT_EQ(again.out.find("已从主页消失："), std::string::npos) << "no new one";

  // A pass that stops early cannot tell what is gone: video 5 goes, unnoticed yet.
  service.SetVideos({all[0], all[2]});
  CliResult check = RunCli(Args({"--json", "--stop-at-saved", "1", "123"}));
  EXPECT_EQ(JsonLine(check.lines.back())["gone"].toInt(), 0);
  EXPECT_TRUE(Catalogue("123")[4]["goneSince"].isNull());

  // Back on the profile: the marks go.
  service.SetVideos(all);
  CliResult back = RunCli(Args({"--json", "123"}));
  EXPECT_EQ(JsonLine(back.lines.back())["gone"].toInt(), 0);
  for (const QJsonObject& video : Catalogue("123"))
    EXPECT_TRUE(video["goneSince"].isNull()) << video["id"].toString().toStdString();
}

TEST_F(ProfilesTest, NotifyTellsTheDesktopWhatAProfileDid) {
  PrivateSessionBus bus;
  if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon here";
  NotificationService notifications;
  std::optional<BusService> running;
  running.emplace("org.freedesktop.Notifications", "/org/freedesktop/Notifications", &notifications,
                  QString::fromStdString(bus.address()));
  ASSERT_TRUE(running->registered());
  const QStringList environment{"DBUS_SESSION_BUS_ADDRESS=" + QString::fromStdString(bus.address())};
  auto run = [&](const QStringList& arguments) {
    QProcess process;
    StartCli(process, Args(arguments), {}, environment);
    // The service answers from this thread's events while the runner waits for it.
    EXPECT_TRUE(WaitUntil([&] { return process.state() == QProcess::NotRunning; }, 30s,
                          [] { QCoreApplication::processEvents(); }));
    return FinishCli(process);
  };

  service.SetVideos(Videos(2));
  ASSERT_EQ(run({"--notify", "123"}).exitCode, 0);
  ASSERT_EQ(notifications.notices.size(), 1u);
  EXPECT_EQ(notifications.notices[0].application.toStdString(), "Vidlark下载助手");
  EXPECT_EQ(notifications.notices[0].summary.toStdString(), "信息：");
  EXPECT_EQ(notifications.notices[0].body.toStdString(),
            "下载完成\n本次保存 2 个，已保存 0 个，失败 0 个\n文件夹：" + UserFolder().string());

  // Nothing new: no notice. A video gone: a notice that says so.
  ASSERT_EQ(run({"--notify", "123"}).exitCode, 0);
  EXPECT_EQ(notifications.notices.size(), 1u);
  service.SetVideos({Videos(2)[0]});
  ASSERT_EQ(run({"--notify", "123"}).exitCode, 0);
  ASSERT_EQ(notifications.notices.size(), 2u);
  EXPECT_NE(notifications.notices[1].body.toStdString().find("已从主页消失 1 个"), std::string::npos);

  // No notification service on the bus: the run ends as ever, without a word about it.
  running.reset();
  service.SetVideos(Videos(3));
  CliResult unheard = run({"--notify", "123"});
  EXPECT_EQ(unheard.exitCode, 0);
  EXPECT_TRUE(unheard.err.empty()) << unheard.err;
}

}  // namespace
}  // namespace vidlark::testing

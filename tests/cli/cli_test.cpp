#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "cli/cli_fixture.h"
#include "demo_service.h"
#include "job/resume_state.h"
#include "support/fake_vidlark_service.h"
#include "support/folder_names.h"
#include "support/proxy_servers.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace vidlark::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST_F(CliTest, RefusesBadArgumentsWithOneLineAndStatusTwo) {
  TempFolder elsewhere;
  TempFolder batches;
  std::ofstream(batches.path() / "bad-id") << "# two profiles\n123\n  12a4  \n";
  std::ofstream(batches.path() / "too-large") << std::string(2 << 20, '1');
  const QString batchFolder = PathArgument(batches.path());
  const QStringList cases[] = {
      {},
      {"1", "abc"},
      // A batch file is part of the command line: read and checked before anything is asked.
      {"--batch-file", batchFolder + "/missing"},
      {"--batch-file", batchFolder},
      {"--batch-file", batchFolder + "/bad-id", "1"},
      {"--batch-file", batchFolder + "/too-large"},
      {"--bogus", "1"},
      {"--since", "2017-02-30", "1"},
      {"--since", "yesterday", "1"},
      {"--service", "ftp://example.test", "1"},
      {"--service", "not a url", "1"},
      // The one check of the user ID, before anything is asked or made.
      {"abc"},
      {""},
      {"../../etc"},
      {"5&user_id=0"},
      {"12/34"},
      {"123456789012345678901"},
      {"--stop-at-saved", "0", "1"},
      {"--stop-at-saved", "many", "1"},
      {"--jobs", "0", "1"},
      {"--jobs", "17", "1"},
  };
  for (const QStringList& arguments : cases) {
    CliResult result = RunCli(arguments, elsewhere.path());
    EXPECT_EQ(result.exitCode, 2) << arguments.join(' ').toStdString();
    EXPECT_TRUE(result.out.empty()) << result.out;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_TRUE(result.err.starts_with("vidlark-cli: ")) << result.err;
  }
  EXPECT_TRUE(FileNames(elsewhere.path()).empty()) << "nothing is created for a bad command line";
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(CliTest, HelpAndVersion) {
  CliResult help = RunCli({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Usage: "), std::string::npos);
  EXPECT_NE(help.out.find("--since <DATE>"), std::string::npos);
  CliResult version = RunCli({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, std::string("vidlark-cli ") + VIDLARK_VERSION + "\n") << "the project's version";
}

TEST_F(CliTest, PrintsEachRowOnceFinalAndTheMessageLast) {
  FakeVideo second = Video(2, "1504591407");
  service.SetVideos({Video(1), second});
  service.SetMediaFault("2", MediaFault::NotFound);
  CliResult result = RunCli(Args({"123"}));
  EXPECT_EQ(result.exitCode, 3) << "finished, but a video failed: " << result.err;
  EXPECT_EQ(result.lines, (std::vector<std::string>{
                              "   1  视频 1  2017-9-06 15:00:00  完成下载",
                              "   2  视频 2  2017-9-05 14:03:27  下载失败：服务器返回 HTTP 404",
                              "本次保存 1 个，已保存 0 个，失败 1 个  文件夹：" + UserFolder().string(), "下载完成"}));
  EXPECT_EQ(FileNames(UserFolder()), (std::vector<std::string>{"视频 1_2017-9-06 15-00-00.MP4"}));

  // Again, verbose: the saved video is skipped without a request, and the URLs show.
  size_t mediaRequests = service.targets("/media/").size();
  CliResult again = RunCli(Args({"--verbose", " 123 "}));
  EXPECT_EQ(again.exitCode, 3) << "a pasted ID with blanks around it is the same ID";
  ASSERT_EQ(again.lines.size(), 6u);
  EXPECT_TRUE(again.lines[4].starts_with("本次保存 0 个，已保存 1 个，失败 1 个  文件夹："));
  EXPECT_EQ(again.lines[1], "      " + service.MediaUrl("1"));
  EXPECT_EQ(again.lines[3], "      " + service.MediaUrl("2"));
  EXPECT_EQ(service.targets("/media/").size(), mediaRequests + 1);
}

TEST_F(CliTest, JsonLinesAndExitStatusForEachEnd) {
  struct Case {
    const char* name;
    std::function<std::optional<std::string>(int)> list;
    MediaFault media;
    QStringList arguments;  // before the user ID; the fake service's and the folder's by default
    const char* outcome;
    const char* message;
    std::string reason;  // of the end event: why the list ended the job
    int exitCode;
  };
  TempFolder elsewhere;
  std::ofstream(elsewhere.path() / "plain-file") << "x";
  const QString closedPort = "http://127.0.0.1:" + QString::number(FreePort());
  const Case cases[] = {
      {"all saved", nullptr, MediaFault::None, {}, "finished", "下载完成", "", 0},
      {"some failed", nullptr, MediaFault::NotFound, {}, "finished", "下载完成", "", 3},
      {"no answer",
       nullptr,
       MediaFault::None,
       {"--service", closedPort},
       "failed",
       "下载失败",
       "连接被拒绝 (" + closedPort.mid(7).toStdString() + ")",
       1},
      {"empty answer",
       [](int) { return std::string(); },
       MediaFault::None,
       {},
       "failed",
       "下载失败",
       "服务器返回了空的回答",
       1},
      {"not the list",
       [](int) { return std::string("<html>502 Bad Gateway</html>"); },
       MediaFault::None,
       {},
       "failed",
       "",
       "服务器返回的不是视频列表 (text/html)",
       1},
      {"refused",
       [](int) { return std::string(R"({"status_code":8,"data":{"prompts":"用户不存在"}})"); },
       MediaFault::None,
       {},
       "refused",
       "用户不存在",
       "",
       1},
      {"folder cannot be written",
       nullptr,
       MediaFault::None,
       {"--dir", PathArgument(elsewhere.path() / "plain-file")},
       "failed",
       "",
       "No such file or directory",
       1},
  };
  service.SetVideos({Video(1)});
  for (const Case& c : cases) {
    fs::remove_all(UserFolder());
    service.SetListOverride(c.list);
    service.SetMediaFault("1", c.media);
    CliResult result = RunCli(Args(c.arguments + QStringList{"--json", "123"}));
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name << result.err;
    ASSERT_FALSE(result.lines.empty()) << c.name;
    QJsonObject end = JsonLine(result.lines.back());
    EXPECT_EQ(end["event"].toString(), "end") << c.name;
    EXPECT_EQ(end["outcome"].toString().toStdString(), c.outcome) << c.name;
    if (std::string(c.name) == "folder cannot be written") {
      EXPECT_EQ(end["message"].toString().toStdString(),
                "无法写入文件夹：" + (elsewhere.path() / "plain-file" / Utf8Path("视频保存") / "123").string());
    } else {
      EXPECT_EQ(end["message"].toString().toStdString(), c.message) << c.name;
    }
    EXPECT_EQ(end["reason"].toString().toStdString(), c.reason) << c.name;
    if (c.media == MediaFault::NotFound) {
      EXPECT_EQ(JsonLine(result.lines.front())["reason"].toString().toStdString(), "服务器返回 HTTP 404");
      EXPECT_EQ(end["failed"].toInt(), 1);
    }
  }
  service.SetMediaFault("1", MediaFault::None);

  // The console says why on the line before the message.
  CliResult plain = RunCli(Args({"--service", closedPort, "123"}));
  ASSERT_GE(plain.lines.size(), 3u);
  EXPECT_EQ(plain.lines[plain.lines.size() - 2], "连接被拒绝 (" + closedPort.mid(7).toStdString() + ")");
  EXPECT_EQ(plain.lines.back(), "下载失败");

  service.SetListOverride(nullptr);
  CliResult result = RunCli(Args({"--json", "123"}));
  ASSERT_EQ(result.lines.size(), 2u);
  QJsonObject video = JsonLine(result.lines[0]);
  EXPECT_EQ(video["event"].toString(), "video");
  EXPECT_EQ(video["number"].toInt(), 1);
  EXPECT_EQ(video["description"].toString().toStdString(), "视频 1");
  EXPECT_EQ(video["publishTime"].toString().toStdString(), "2017-9-06 15:00:00");
  EXPECT_EQ(video["url"].toString().toStdString(), service.MediaUrl("1"));
  EXPECT_EQ(video["status"].toString(), "saved");
  EXPECT_EQ(video["statusText"].toString().toStdString(), "完成下载");
  QJsonObject end = JsonLine(result.lines[1]);
  EXPECT_EQ(end["saved"].toInt(), 1);
  EXPECT_EQ(end["alreadySaved"].toInt(), 0);
  EXPECT_EQ(end["failed"].toInt(), 0);
  EXPECT_EQ(end["folder"].toString().toStdString(), UserFolder().string());
}

TEST_F(CliTest, SinceStopsAtTheFirstOlderVideo) {
  // 2017-9-06, 2017-9-05 and 2017-9-04 in the service's time.
  service.SetVideos({Video(1, "1504681200"), Video(2, "1504591407"), Video(3, "1504508400")});
  CliResult result = RunCli(Args({"--since", "2017-09-05", "123"}));
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(result.lines.size(), 4u);
  EXPECT_TRUE(result.lines[2].starts_with("本次保存 2 个，已保存 0 个，失败 0 个"));
  EXPECT_EQ(result.lines.back(), "下载完成");
  EXPECT_EQ(FileNames(UserFolder()).size(), 2u);
}

TEST_F(CliTest, MakesAMissingDirAsMkdirWould) {
  service.SetVideos({Video(1)});
  fs::path videos = folder.path() / "new-account" / "Videos";
  CliResult result =
      RunCli({"--service", QString::fromStdString(service.base()), "--dir", PathArgument(videos), "123"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(FileNames(videos / Utf8Path("视频保存") / "123").size(), 1u);
}

TEST_F(CliTest, SavesBelowTheCurrentFolderAndTakesTheServiceFromTheEnvironment) {
  service.SetVideos({Video(1)});
  TempFolder current;
  CliResult result = RunCli({"77"}, current.path(), {"VIDLARK_SERVICE_URL=" + QString::fromStdString(service.base())});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(FileNames(current.path() / Utf8Path("视频保存") / "77").size(), 1u);
}

TEST_F(CliTest, StopSignalsCancelCleanly) {
  struct Case {
    int signal;
    int exitCode;
  };
  for (Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}}) {
    service.SetVideos({Video(1), Video(2)});
    service.SetMediaFault("1", MediaFault::Stall);
    fs::remove_all(UserFolder());
    QProcess process;
    StartCli(process, Args({"123"}));
    // The stalled download holds its temporary file open.
    auto partFiles = [this] {
      std::vector<std::string> parts;
      for (const std::string& name : FileNames(UserFolder())) {
        if (name.ends_with(".part")) parts.push_back(name);
      }
      return parts;
    };
    ASSERT_TRUE(WaitUntil([&] { return !partFiles().empty(); }, 10s));
    auto sent = std::chrono::steady_clock::now();
    ::kill(static_cast<pid_t>(process.processId()), c.signal);
    CliResult result = FinishCli(process, 10s);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 2s);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_TRUE(partFiles().empty()) << "no temporary file is left";
    EXPECT_TRUE(result.out.empty()) << "rows are printed in list order, and the first never ended: " << result.out;
  }
}

TEST(CliDemoTest, TheDemoCatalogueShowsEveryStatusAndMessage) {
  demo::DemoServiceOptions options;
  options.videos = 50;
  options.mediaBytes = 4096;
  demo::DemoService service(options);
  ASSERT_TRUE(service.Bind());
  std::thread serving([&] { service.Serve(); });
  TempFolder folder;
  QStringList common{"--json", "--service", QString::fromStdString(service.base()), "--dir",
                     PathArgument(folder.path())};

  CliResult result = RunCli(common + QStringList{"36180427593"});
  EXPECT_EQ(result.exitCode, 3) << "the demo fails one video on purpose: " << result.err;
  std::map<std::string, int> statuses;
  std::set<std::string> descriptions;
  std::set<std::string> reasons;
  for (const std::string& line : result.lines) {
    QJsonObject object = JsonLine(line);
    if (object["event"] != "video") continue;
    ++statuses[object["statusText"].toString().toStdString()];
    descriptions.insert(object["description"].toString().toStdString());
    if (object.contains("reason")) reasons.insert(object["reason"].toString().toStdString());
  }
  EXPECT_EQ(statuses, (std::map<std::string, int>{{"完成下载", 49}, {"下载失败", 1}}));
  EXPECT_EQ(reasons, (std::set<std::string>{"服务器返回 HTTP 404"}));
  EXPECT_EQ(descriptions.count("今天开心吗  一起去公园"), 1u) << "the \"?\" and the emoji are gone";
  EXPECT_EQ(descriptions.count("无视频描述"), 1u);
  EXPECT_EQ(JsonLine(result.lines.back())["message"].toString().toStdString(), "下载完成");

  CliResult refused = RunCli(common + QStringList{demo::DemoCatalogue::kRefusedUserId});
  EXPECT_EQ(refused.exitCode, 1);
  ASSERT_EQ(refused.lines.size(), 1u);
  EXPECT_EQ(JsonLine(refused.lines[0])["message"].toString().toStdString(), demo::DemoCatalogue::kRefusedPrompt);

  service.Stop();
  serving.join();
}

TEST_F(CliTest, StopAtSavedEndsAtARunOfSavedVideos) {
  std::vector<FakeVideo> videos;
  for (int n = 1; n <= 6; ++n) videos.push_back(Video(n, std::to_string(1504681200 - n)));
  service.SetVideos(videos);
  ASSERT_EQ(RunCli(Args({"123"})).exitCode, 0);
  // A new video on top: the check saves it and stops after three saved ones.
  videos.insert(videos.begin(), Video(7, "1504681300"));
  service.SetVideos(videos);
  size_t media = service.targets("/media/").size();
  size_t shares = service.targets("/share/video/").size();
  CliResult check = RunCli(Args({"--json", "--stop-at-saved", "3", "123"}));
  EXPECT_EQ(check.exitCode, 0) << check.err;
  ASSERT_EQ(check.lines.size(), 5u);
  EXPECT_EQ(JsonLine(check.lines[0])["status"].toString(), "saved");
  EXPECT_EQ(JsonLine(check.lines[4])["message"].toString().toStdString(), "下载完成");
  EXPECT_EQ(service.targets("/media/").size(), media + 1);
  EXPECT_EQ(service.targets("/share/video/").size(), shares + 1) << "the saved ones come from the archive";
}

TEST_F(CliTest, KilledMidDownloadTheNextRunEndsWithWholeFiles) {
  std::vector<FakeVideo> videos = {Video(1, "1504681201"), Video(2, "1504681202")};
  videos[0].media = std::string(256 * 1024, 'a');
  videos[1].media = std::string(256 * 1024, 'b');
  service.SetVideos(videos);
  service.SetMediaFault("1", MediaFault::Slow);
  QProcess process;
  StartCli(process, Args({"123"}));
  ASSERT_TRUE(WaitUntil([this] {
    for (const std::string& name : FileNames(UserFolder())) {
      if (name.ends_with(".part")) return true;
    }
    return false;
  }));
  ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
  process.waitForFinished(10000);
  EXPECT_TRUE(fs::exists(UserFolder() / ".vidlark.lock")) << "a killed job leaves its lock";

  service.SetMediaFault("1", MediaFault::None);
  CliResult again = RunCli(Args({"123"}));
  EXPECT_EQ(again.exitCode, 0) << again.err << again.out;
  EXPECT_EQ(FileNames(UserFolder()),
            (std::vector<std::string>{"视频 1_2017-9-06 15-00-01.MP4", "视频 2_2017-9-06 15-00-02.MP4"}));
  std::ifstream first(UserFolder() / Utf8Path("视频 1_2017-9-06 15-00-01.MP4"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), videos[0].media);
}

// A job killed mid-transfer leaves its temporary file and what resuming needs;
// the next run asks only for the rest, and the file is exact.
TEST_F(CliTest, KilledMidTransferTheNextRunGoesOnFromTheRecordedCount) {
  std::vector<FakeVideo> videos = {Video(1)};
  videos[0].media.resize(10 << 20);
  for (size_t i = 0; i < videos[0].media.size(); ++i) videos[0].media[i] = static_cast<char>(i * 31 % 253);
  service.SetVideos(videos);
  service.SetMediaEtags(true);
  service.SetMediaFault("1", MediaFault::StallNearEnd);
  QProcess process;
  StartCli(process, Args({"123"}));
  auto stateFile = [this]() -> fs::path {
    for (const std::string& name : FileNames(UserFolder())) {
      if (name.ends_with(".resume")) return UserFolder() / name;
    }
    return {};
  };
  ASSERT_TRUE(WaitUntil([&] { return !stateFile().empty(); }, 15s));
  std::ifstream in(stateFile(), std::ios::binary);
  std::optional<ResumeState> state = ReadResumeState(std::string(std::istreambuf_iterator<char>(in), {}));
  ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
  process.waitForFinished(10000);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->videoId, "1");
  EXPECT_EQ(state->total, videos[0].media.size());
  EXPECT_GE(state->onDisk, std::uint64_t{8} << 20);

  service.SetMediaFault("1", MediaFault::None);
  size_t before = service.requests().size();
  CliResult again = RunCli(Args({"123"}));
  EXPECT_EQ(again.exitCode, 0) << again.err << again.out;
  std::vector<RecordedRequest> requests = service.requests();
  std::vector<std::string> ranges;
  for (size_t i = before; i < requests.size(); ++i) {
    if (requests[i].target.starts_with("/media/")) {
      ranges.push_back(requests[i].Header("Range") + " " + requests[i].Header("If-Range"));
    }
  }
  EXPECT_EQ(ranges, (std::vector<std::string>{"bytes=" + std::to_string(state->onDisk) + "- \"1\""}));
  EXPECT_EQ(FileNames(UserFolder()), (std::vector<std::string>{"视频 1_2017-9-06 15-00-00.MP4"}));
  std::ifstream saved(UserFolder() / Utf8Path("视频 1_2017-9-06 15-00-00.MP4"), std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(saved), {}) == videos[0].media);
}

// A real file system that fills up: a small tmpfs, where the machine lets the
// test mount one (it needs root).
TEST_F(CliTest, AFullDiskEndsTheJobWithStatusOne) {
  TempFolder mountPoint;
  std::string target = mountPoint.path().string();
  if (std::system(("mount -t tmpfs -o size=256k tmpfs '" + target + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "cannot mount a small file system here";
  }
  std::vector<FakeVideo> videos;
  for (int n = 1; n <= 3; ++n) {
    videos.push_back(Video(n, std::to_string(1504681200 - n)));
    videos.back().media = std::string(100 * 1024, 'v');
  }
  service.SetVideos(videos);
  CliResult result =
      RunCli({"--service", QString::fromStdString(service.base()), "--dir", PathArgument(target), "123"});
  fs::path userFolder = fs::path(target) / Utf8Path("视频保存") / "123";
  std::vector<std::string> names = FileNames(userFolder);
  std::vector<std::uintmax_t> sizes;
  for (const std::string& name : names) sizes.push_back(fs::file_size(userFolder / Utf8Path(name)));
  std::system(("umount '" + target + "'").c_str());
  EXPECT_EQ(result.exitCode, 1);
  ASSERT_FALSE(result.lines.empty());
  ASSERT_GE(result.lines.size(), 2u);
  EXPECT_EQ(result.lines.back(), "磁盘已满，下载已停止。请腾出空间后再试");
  EXPECT_NE(result.lines[result.lines.size() - 2].find("文件夹：" + userFolder.string()), std::string::npos)
      << "the folder is named on the line before";
  // Three downloads at once race for the room: which of them fit varies, but
  // each file there is whole and nothing else is left.
  EXPECT_FALSE(names.empty());
  EXPECT_LT(names.size(), 3u);
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(names[i].ends_with(".MP4")) << names[i];
    EXPECT_EQ(sizes[i], 100u * 1024) << "whole files only: " << names[i];
  }
}

TEST_F(CliTest, ProxyFromTheCommandLineOrNone) {
  HttpProxy http;
  ASSERT_TRUE(http.running()) << "tinyproxy is needed (scripts/setup-deps)";
  service.SetVideos({Video(1)});
  const QString nothingThere = "http_proxy=http://127.0.0.1:" + QString::number(FreePort());

  CliResult through = RunCli(Args({"--proxy", QString::fromStdString(http.url()), "123"}), {}, {nothingThere});
  EXPECT_EQ(through.exitCode, 0) << through.err;
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 3u);
  for (const RecordedRequest& request : requests) {
    EXPECT_NE(request.Header("Via").find("tinyproxy"), std::string::npos) << request.target;
  }

  fs::remove_all(UserFolder());
  CliResult direct = RunCli(Args({"--proxy", "", "123"}), {}, {nothingThere});
  EXPECT_EQ(direct.exitCode, 0) << direct.err;
  EXPECT_EQ(service.requests().back().Header("Via"), "");

  CliResult bad = RunCli(Args({"--proxy", "ftp://me:hunter2@127.0.0.1:21", "123"}));
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_EQ(bad.err.find("hunter2"), std::string::npos) << "a proxy's password is never printed";
}

}  // namespace
}  // namespace vidlark::testing

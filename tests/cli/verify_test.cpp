// vidlark-cli --verify: each archived video of a profile checked against its
// file, by size and SHA-256, without a request; the damage named, digests of
// older lines recorded, and a folder in use left alone.
#include <signal.h>
#include <sys/stat.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <fstream>
#include <map>
#include <sstream>

#include "cli_fixture.h"
#include "job/user_archive.h"
#include "support/folder_names.h"
#include "support/wait.h"
#include "util/qt_text.h"

namespace vidlark::testing {
namespace {

namespace fs = std::filesystem;

// Fixture for the verify tests: SaveFive downloads five videos into profile 123 and fills files,
// and each test then damages those files by hand before running --verify.
class VerifyTest : public CliTest {
 protected:
  // Five videos of 64 KiB, saved; their files by video number.
  void SaveFive() {
    std::vector<FakeVideo> videos;
    for (int n = 1; n <= 5; ++n) {
      // Every video is 64 KiB of one repeated letter, 'a' + n, so video 1 is all 'b' and video 3
      // all 'd'; no two contents match, and a single changed byte changes the digest.
      videos.push_back(FakeVideo{"\"" + std::to_string(n) + "\"", "视频 " + std::to_string(n), "1504681200",
                                 std::string(64 * 1024, static_cast<char>('a' + n))});
    }
    service.SetVideos(videos);
    // One normal run saves all five and writes their archive lines, including the digests that
    // --verify checks against later.
    ASSERT_EQ(RunCli(Args({"123"})).exitCode, 0);
    for (const std::string& name : FileNames(UserFolder())) {
      // Only .MP4 names count, so the archive and lock files are skipped; the key is the one byte
      // after the UTF-8 prefix "视频 ", so "视频 3_…" becomes "3". This only works for single-digit
      // numbers.
      if (name.ends_with(".MP4")) files[name.substr(std::string("视频 ").size(), 1)] = UserFolder() / Utf8Path(name);
    }
    // Five distinct keys mean each video produced exactly one file.
    ASSERT_EQ(files.size(), 5u);
  }
  // Every line of standard output is parsed as JSON, so this is only used on --json runs.
  std::vector<QJsonObject> Events(const CliResult& result) {
    std::vector<QJsonObject> events;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) events.push_back(JsonLine(line));
    return events;
  }
  // Path of each saved video file, keyed by its number as text ("1" to "5").
  std::map<std::string, fs::path> files;
};

TEST_F(VerifyTest, NamesWhatIsMissingOrDamagedAndRecordsTheDigestsOfOlderLines) {
  SaveFive();
  // Taken before the check, so the end can show that verifying sent the service no request at all.
  const size_t requests = service.requests().size();
  // One byte flipped, one file cut short, one deleted, one line from before digests.
  {
    // Overwriting one byte at offset 40000 keeps the size at 65536, so only the digest can tell,
    // hence the reason "内容已改变".
    std::fstream flip(files["1"], std::ios::in | std::ios::out | std::ios::binary);
    flip.seekp(40000);
    flip.put('!');
  }
  fs::resize_file(files["2"], 1000);
  fs::remove(files["3"]);
  // A second line for video 4 with no sha256. The expected "unverified" outcome shows this later
  // line is the one that counts for id 4.
  std::ofstream(UserFolder() / ".vidlark-archive", std::ios::app)
      << R"({"id":"4","file":")" << files["4"].filename().string()
      << R"(","size":65536,"publishSeconds":1504681196,"description":"视频 4","timeText":"t"})"
      << "\n";

  CliResult checked = RunCli(Args({"--verify", "--json", "123"}));
  // Status 3 when any video is missing or damaged; a whole archive gives 0.
  EXPECT_EQ(checked.exitCode, 3) << checked.err;
  std::vector<QJsonObject> events = Events(checked);
  // Four verify lines and one summary: video 5 is whole and gets no line of its own.
  ASSERT_EQ(events.size(), 5u) << checked.out;
  struct Expected {
    std::string id, state, reason;
  };
  const Expected expected[] = {{"1", "damaged", "内容已改变"},
                               {"2", "damaged", "大小不符：收到 1,000 / 应为 65,536 字节"},
                               {"3", "missing", "文件不在"},
                               {"4", "unverified", "没有记录内容校验值：只核对了大小"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(events[i]["event"].toString(), "verify");
    EXPECT_EQ(events[i]["id"].toString().toStdString(), expected[i].id);
    EXPECT_EQ(events[i]["state"].toString().toStdString(), expected[i].state);
    EXPECT_EQ(events[i]["reason"].toString().toStdString(), expected[i].reason);
  }
  const QJsonObject& end = events[4];
  EXPECT_EQ(end["event"].toString(), "verified");
  EXPECT_EQ(end["whole"].toInt(), 1);
  EXPECT_EQ(end["missing"].toInt(), 1);
  EXPECT_EQ(end["damaged"].toInt(), 2);
  EXPECT_EQ(end["unverified"].toInt(), 1);
  // Video 4's size matched its line, so its digest was taken from the file and written to the
  // archive.
  EXPECT_EQ(end["digestsRecorded"].toInt(), 1);
  EXPECT_EQ(service.requests().size(), requests) << "nothing is asked of the service";

  // The older line has its digest now: checked fully, it is whole.
  CliResult again = RunCli(Args({"--verify", "123"}));
  // Video 4 is now checked by digest and counts as whole with 5, giving whole 2, but 1 and 2 are
  // still damaged and 3 is missing, so the status stays 3.
  EXPECT_EQ(again.exitCode, 3);
  EXPECT_NE(again.out.find("完好 2 个，缺失 1 个，损坏 2 个，未校验 0 个"), std::string::npos) << again.out;
  // A console line is the state, two spaces, the file name, two spaces, then the reason.
  EXPECT_NE(again.out.find("缺失  " + files["3"].filename().string() + "  文件不在"), std::string::npos) << again.out;
}

// A name is shown, never run: its escape sequences and line breaks reach a
// terminal as text, so that no name can forge a line of its own.
TEST_F(VerifyTest, ControlCharactersInANameAreShownNotActedOnOnATerminal) {
  // No download here: the folder is made by hand, and the truncated archive holds only the one
  // forged line.
  fs::create_directories(UserFolder());
  // The name carries an erase-line escape, a carriage return, a bell, a line feed and the two
  // UTF-8 bytes of a C1 control character.
  const std::string forged =
      "x\x1b[2K\r完好  forged.MP4\x07\nnext\xc2\x9b"
      "1A.MP4";
  std::ofstream(UserFolder() / ".vidlark-archive", std::ios::trunc)
      << QJsonDocument(QJsonObject{{"id", "1"},
                                   {"file", QString::fromStdString(forged)},
                                   {"size", 1},
                                   {"publishSeconds", 1},
                                   {"description", "d"},
                                   {"timeText", "t"}})
             .toJson(QJsonDocument::Compact)
             .toStdString()
      << "\n";
  const std::optional<std::string> shown = RunOnTerminal(VIDLARK_CLI_PATH, Args({"--verify", "123"}));
  ASSERT_TRUE(shown);
  // Each C0 control character is written as a \xNN escape, and the C1 one becomes '?', so the
  // whole name stays on one visible line.
  EXPECT_NE(shown->find("x\\x1B[2K\\x0D完好  forged.MP4\\x07\\x0Anext?1A.MP4"), std::string::npos)
      << *shown << "(a C1 character code page 936 lacks is a question mark)";
  // None of the raw bytes reach the terminal, so nothing can erase or start a line.
  EXPECT_EQ(shown->find("\x1b[2K"), std::string::npos);
  EXPECT_EQ(shown->find('\x07'), std::string::npos);
  EXPECT_EQ(shown->find("\nnext"), std::string::npos);
}

// A repair touches videos only: a line that names the archive, its lock, a
// part or resume file, a sidecar or a damaged copy is said and ignored, and
// nothing at a video's name that is not a regular file is taken for one.
TEST_F(VerifyTest, ARepairTouchesOnlyTheVideosOwnRegularFiles) {
  SaveFive();
  // The archive bytes from before the repair, used to check that the repair only appends to them.
  const std::string archiveBefore = [&] {
    std::ifstream in(UserFolder() / ".vidlark-archive", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  // These files really exist, so a repair that treated the lines below as videos would find
  // something on disk to move or replace.
  std::ofstream(UserFolder() / ".vidlark-0000000000000001.resume") << "{}";
  std::ofstream(UserFolder() / "x.MP4.damaged") << "kept";
  {
    std::ofstream lines(UserFolder() / ".vidlark-archive", std::ios::app);
    // Ids 90 to 95, one for each of the six names of the tool's own or side files.
    int id = 90;
    for (const char* own : {".vidlark-archive", ".vidlark.lock", ".vidlark-0000000000000001.resume",
                            ".vidlark-0000000000000001.part", "x.MP4.damaged", "x.nfo"}) {
      lines << R"({"id":")" << id++ << R"(","file":")" << own
            << R"(","size":1,"publishSeconds":1,"description":"d","timeText":"t"})"
            << "\n";
    }
  }
  // Video 4's name is a FIFO now, video 5's a folder: neither is its file.
  fs::remove(files["4"]);
  // A FIFO at video 4's path, so the path exists but is not a regular file.
  ASSERT_EQ(mkfifo(files["4"].c_str(), 0600), 0);
  fs::remove(files["5"]);
  fs::create_directory(files["5"]);

  CliResult repaired = RunCli(Args({"--verify", "--repair", "--json", "123"}));
  std::vector<std::string> ignored;
  std::map<std::string, std::string> outcomes;
  for (const QJsonObject& event : Events(repaired)) {
    if (event["event"] == "ignored") ignored.push_back(event["file"].toString().toStdString());
    if (event["event"] == "repaired" || event["event"] == "notRepaired") {
      outcomes[event["id"].toString().toStdString()] = event["event"].toString().toStdString();
    }
  }
  // One ignored event for each of the six lines naming the tool's own files.
  EXPECT_EQ(ignored.size(), 6u) << repaired.out;
  // Videos 1 to 3 are whole, so they get no repair outcome at all.
  EXPECT_EQ(outcomes, (std::map<std::string, std::string>{{"4", "notRepaired"}, {"5", "notRepaired"}}))
      << "a FIFO or a folder at a video's name is never 已修复";
  EXPECT_EQ(repaired.exitCode, 3);
  EXPECT_TRUE(fs::exists(UserFolder() / ".vidlark-archive")) << "the archive is where it was";
  EXPECT_FALSE(fs::exists(UserFolder() / ".vidlark-archive.damaged"));
  EXPECT_TRUE(fs::is_fifo(files["4"]));
  EXPECT_TRUE(fs::is_directory(files["5"]));
  EXPECT_EQ(ReadArchive(UserFolder()).Find("1")->sha256.size(), 64u) << "the digests taken at download stay";
  std::ifstream after(UserFolder() / ".vidlark-archive", std::ios::binary);
  // Any new lines come after the old bytes, which stay as an unchanged prefix.
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(after), {}).starts_with(archiveBefore));
}

// Ctrl+C while a repair fetches: the names it changed come back, no check
// follows, and the exit status is that of the signal.
TEST_F(VerifyTest, AStopDuringARepairPutsTheNamesBack) {
  SaveFive();
  {
    std::fstream flip(files["1"], std::ios::in | std::ios::out | std::ios::binary);
    flip.seekp(5);
    flip.put('!');
  }
  // The fetch stalls, which keeps the repair busy long enough for the signal to arrive mid-fetch.
  service.SetMediaFault("1", MediaFault::Stall);
  // Requests for video 1 made during SaveFive; a larger count means the repair has started
  // fetching.
  const size_t fetched = service.targets("/media/1").size();  // when it was saved
  QProcess repair;
  StartCli(repair, Args({"--verify", "--repair", "123"}));
  fs::path aside = files["1"];
  aside += ".damaged";
  ASSERT_TRUE(WaitUntil([&] { return service.targets("/media/1").size() > fetched; }, std::chrono::seconds(30)))
      << "the repair fetches video 1";
  EXPECT_TRUE(fs::exists(aside)) << "set aside while it is fetched";
  ::kill(static_cast<pid_t>(repair.processId()), SIGINT);
  const CliResult stopped = FinishCli(repair);
  // 130 is 128 plus SIGINT's number 2, the usual status for a process ended by that signal.
  EXPECT_EQ(stopped.exitCode, 130) << stopped.err;
  EXPECT_FALSE(fs::exists(aside));
  // The set-aside copy, still 65536 bytes with its flipped byte, is renamed back to the video's
  // own name.
  EXPECT_EQ(fs::file_size(files["1"]), 65536u) << "the damaged copy has its name back";
  EXPECT_EQ(stopped.out.find("修复后"), std::string::npos) << "no check after a stopped repair";
}

TEST_F(VerifyTest, AWholeArchiveIsZeroAndAFolderInUseOrMissingIsOne) {
  SaveFive();
  CliResult whole = RunCli(Args({"--verify", "123"}));
  EXPECT_EQ(whole.exitCode, 0) << whole.out;
  EXPECT_NE(whole.out.find("完好 5 个，缺失 0 个，损坏 0 个，未校验 0 个"), std::string::npos) << whole.out;

  QLockFile lock(PathToQString(UserFolder() / ".vidlark.lock"));
  ASSERT_TRUE(lock.tryLock(0));
  // The held lock makes the folder count as in use, so verify leaves it alone and ends with 1.
  CliResult inUse = RunCli(Args({"--verify", "123"}));
  EXPECT_EQ(inUse.exitCode, 1);
  EXPECT_NE(inUse.out.find("另一个下载任务正在使用这个文件夹"), std::string::npos) << inUse.out;
  lock.unlock();

  // Profile 456 was never saved, so its folder cannot be read, which also gives 1.
  CliResult none = RunCli(Args({"--verify", "--json", "456"}));
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.out.find("无法读取文件夹"), std::string::npos) << none.out;
  // --follow cannot be combined with --verify; the refusal gives 2, apart from 1 and 3.
  EXPECT_EQ(RunCli(Args({"--verify", "--follow", "123"})).exitCode, 2);
}

TEST_F(VerifyTest, RepairFetchesAgainWhatIsMissingOrDamagedAndKeepsTheDamagedCopies) {
  SaveFive();
  // The same content SaveFive gave each video, so a repaired file can be compared byte for byte.
  auto bytesOf = [](int n) { return std::string(64 * 1024, static_cast<char>('a' + n)); };
  auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  {
    std::fstream flip(files["1"], std::ios::in | std::ios::out | std::ios::binary);
    flip.seekp(5);
    flip.put('!');
  }
  fs::resize_file(files["2"], 1000);
  fs::remove(files["3"]);
  CliResult repaired = RunCli(Args({"--verify", "--repair", "--json", "123"}));
  // Status 0 because the check run after the repair finds all five videos whole.
  EXPECT_EQ(repaired.exitCode, 0) << repaired.out << repaired.err;
  std::vector<std::string> said;
  for (const QJsonObject& event : Events(repaired)) {
    const QString kind = event["event"].toString();
    if (kind == "repaired" || kind == "notRepaired")
      said.push_back((kind + " " + event["id"].toString()).toStdString());
    if (kind == "verified") {
      EXPECT_EQ(event["whole"].toInt(), 5);
    }
  }
  // Repairs follow the archive's order, and the missing file 3 is fetched again just like the
  // damaged ones.
  EXPECT_EQ(said, (std::vector<std::string>{"repaired 1", "repaired 2", "repaired 3"}));
  for (int n : {1, 2, 3}) EXPECT_TRUE(read(files[std::to_string(n)]) == bytesOf(n)) << n << " byte for byte";
  fs::path aside1 = files["1"];
  aside1 += ".damaged";
  fs::path aside2 = files["2"];
  aside2 += ".damaged";
  // Each damaged copy is kept beside the new file with .damaged added; file 3 was missing, so it
  // has none.
  EXPECT_EQ(fs::file_size(aside1), 65536u) << "the damaged copies stay";
  EXPECT_EQ(fs::file_size(aside2), 1000u);
  EXPECT_EQ(RunCli(Args({"--verify", "123"})).exitCode, 0);

  // A video the service no longer lists cannot be fetched again: said, and its file stays as it is.
  std::vector<FakeVideo> listed;
  // Only videos 1 to 4 are listed now, so video 5 can no longer be fetched.
  for (int n = 1; n <= 4; ++n) {
    listed.push_back(FakeVideo{"\"" + std::to_string(n) + "\"", "视频 " + std::to_string(n), "1504681200", bytesOf(n)});
  }
  service.SetVideos(listed);
  fs::resize_file(files["5"], 10);
  CliResult gone = RunCli(Args({"--verify", "--repair", "123"}));
  EXPECT_EQ(gone.exitCode, 3);
  EXPECT_NE(gone.out.find("无法修复：已从主页消失  " + files["5"].filename().string()), std::string::npos) << gone.out;
  EXPECT_EQ(fs::file_size(files["5"]), 10u) << "the damaged file keeps its name";
  // After the repair, video 5 is still the one damaged file, so the status is 3.
  EXPECT_NE(gone.out.find("修复后：完好 4 个，缺失 0 个，损坏 1 个，未校验 0 个"), std::string::npos) << gone.out;
}

}  // namespace
}  // namespace vidlark::testing

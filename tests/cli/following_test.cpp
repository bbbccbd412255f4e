// The followed profiles from the console: --follow, --unfollow and
// --followed against the settings file beside a portable copy, which the
// window shares.
#include <QSettings>
#include <fstream>

#include "cli_fixture.h"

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

}  // namespace
}  // namespace vidlark::testing

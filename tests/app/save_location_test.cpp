#include "app/save_location.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QStandardPaths>
#include <fstream>

#include "support/temp_folder.h"

namespace vidlark::testing {
namespace {

namespace fs = std::filesystem;

QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

// Points the user's home (and so the Videos folder) at a folder of the test's.
class Home {
 public:
  explicit Home(const fs::path& home) : old_(qgetenv("HOME")), oldConfig_(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("HOME", home.string().c_str());
    qputenv("XDG_CONFIG_HOME", (home / ".config").string().c_str());
  }
  ~Home() {
    qputenv("HOME", old_);
    if (oldConfig_.isEmpty()) {
      qunsetenv("XDG_CONFIG_HOME");
    } else {
      qputenv("XDG_CONFIG_HOME", oldConfig_);
    }
  }

 private:
  QByteArray old_;
  QByteArray oldConfig_;
};

TEST(SaveLocation, BesideTheProgramWhenItsFolderCanBeWrittenElseInTheUsersVideos) {
  TempFolder home;
  Home pointed(home.path());
  TempFolder program;
  EXPECT_EQ(app::ChooseRunDirectory(Q(program.path())), program.path()) << "a copy of its own: portable use";
  EXPECT_TRUE(fs::is_empty(program.path())) << "the check leaves nothing behind";

  // A folder nobody can write in: here one below a plain file, which root cannot write in either.
  std::ofstream(program.path() / "file") << "x";
  fs::path installed = program.path() / "file" / "bin";
  fs::path videos = fs::path(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation).toStdString());
  EXPECT_EQ(videos, home.path() / "Videos");
  EXPECT_EQ(app::ChooseRunDirectory(Q(installed)), videos);
  EXPECT_TRUE(fs::is_directory(videos)) << "created when missing";

  if (geteuid() != 0) {  // rights bind everyone but root
    fs::path readOnly = program.path() / "readonly";
    fs::create_directory(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(app::ChooseRunDirectory(Q(readOnly)), videos);
    fs::permissions(readOnly, fs::perms::owner_all);
  }
}

}  // namespace
}  // namespace vidlark::testing

#include "settings/save_location.h"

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

TEST(SaveLocation, BesideAPortableCopyElseInTheUsersVideos) {
  TempFolder home;
  Home pointed(home.path());
  TempFolder program;
  TempFolder installed;
  fs::path videos = fs::path(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation).toStdString());
  EXPECT_EQ(videos, home.path() / "Videos");

  EXPECT_EQ(ChooseRunDirectory(Q(program.path()), Q(installed.path())), program.path())
      << "a copy of its own: portable use";
  EXPECT_TRUE(fs::is_empty(program.path())) << "the check leaves nothing behind";
  EXPECT_FALSE(fs::exists(videos));

  // Run from the folder it was installed to, it never writes beside itself,
  // though that folder can be written (as root can write /usr/bin).
  EXPECT_EQ(ChooseRunDirectory(Q(installed.path()), Q(installed.path())), videos);
  EXPECT_TRUE(fs::is_directory(videos)) << "created when missing";
  EXPECT_TRUE(fs::is_empty(installed.path()));
  // However the install folder is spelt: /bin is a link to /usr/bin on Debian.
  fs::create_directory_symlink(installed.path(), program.path() / "bin");
  EXPECT_EQ(ChooseRunDirectory(Q(program.path() / "bin"), Q(installed.path())), videos);

  // A folder nobody can write in: here one below a plain file, which root cannot write in either.
  std::ofstream(program.path() / "file") << "x";
  EXPECT_EQ(ChooseRunDirectory(Q(program.path() / "file" / "bin"), Q(installed.path())), videos);
  if (geteuid() != 0) {  // rights bind everyone but root
    fs::path readOnly = program.path() / "readonly";
    fs::create_directory(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(ChooseRunDirectory(Q(readOnly), Q(installed.path())), videos);
    fs::permissions(readOnly, fs::perms::owner_all);
  }
}

}  // namespace
}  // namespace vidlark::testing

// The window's program answers --version and --help on any machine, a server
// without a display included, and opens no window for them.
#include <gtest/gtest.h>

#include <QProcess>

namespace vidlark::testing {
namespace {

TEST(CommandLine, VersionAndHelpNeedNoDisplay) {
  struct Case {
    const char* argument;
    const char* starts;
  };
  for (Case c : {Case{"--version", "vidlark " VIDLARK_VERSION "\n"}, Case{"--help", "Usage: vidlark"}}) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    program.setProcessEnvironment(environment);
    program.start(VIDLARK_APP_PATH, {c.argument});
    ASSERT_TRUE(program.waitForFinished(10000)) << c.argument;
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.argument;
    EXPECT_EQ(program.exitCode(), 0) << c.argument << ": " << program.readAllStandardError().toStdString();
    EXPECT_TRUE(program.readAllStandardOutput().startsWith(c.starts)) << c.argument;
  }
}

}  // namespace
}  // namespace vidlark::testing

// The installed program's real window on a virtual display (Xvfb), driven as
// a user drives it, with the mouse and the keyboard (xdotool): what only a
// real window system shows, such as a suggestion list that takes the mouse.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <chrono>
#include <fstream>
#include <thread>

#include "support/fake_vidlark_service.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace vidlark::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A virtual display of its own, for as long as this lives.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    server_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    if (!server_.waitForStarted()) return;
    // Xvfb writes its display's number once it takes connections.
    WaitUntil([this] { return server_.canReadLine() || (server_.waitForReadyRead(100) && server_.canReadLine()); },
              15s);
    const QString number = QString::fromLatin1(server_.readLine()).trimmed();
    if (!number.isEmpty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    // Asked to end, so that it takes its lock and socket with it.
    server_.terminate();
    if (!server_.waitForFinished(5000)) server_.kill();
    server_.waitForFinished();
  }
  const QString& Name() const { return name_; }

 private:
  QProcess server_;
  QString name_;
};

// xdotool on `display`: what it printed, and whether it ended well.
std::optional<QString> XDoTool(const QString& display, const QStringList& arguments) {
  QProcess tool;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", display);
  tool.setProcessEnvironment(environment);
  tool.start("xdotool", arguments);
  if (!tool.waitForFinished(15000) || tool.exitCode() != 0) return std::nullopt;
  return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// Where each thread of process `pid` is, for a failure's message.
std::string StacksOf(qint64 pid) {
  QProcess gdb;
  gdb.setProcessChannelMode(QProcess::MergedChannels);
  gdb.start("gdb", {"-p", QString::number(pid), "-batch", "-ex", "thread apply all bt 25"});
  if (!gdb.waitForFinished(30000)) return "(gdb did not answer)";
  return gdb.readAll().toStdString();
}

// What the display holds, for a failure's message.
std::string WindowsOn(const QString& display) {
  QProcess info;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", display);
  info.setProcessEnvironment(environment);
  info.setProcessChannelMode(QProcess::MergedChannels);
  info.start("xwininfo", {"-root", "-tree"});
  info.waitForFinished(10000);
  return info.readAll().toStdString();
}

// A returning user types the start of an ID the window remembers: the list
// of suggestions opens under the box and holds the mouse. One click on
// 开始下载 starts the job; it does not only close the list.
TEST(RealWindowTest, OneClickOnStartWhileSuggestionsAreOpenStartsTheJob) {
  if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty()) {
    GTEST_SKIP() << "Xvfb and xdotool are not installed";
  }
  VirtualDisplay display;
  ASSERT_FALSE(display.Name().isEmpty()) << "Xvfb did not start";
  FakeVidlarkService service;
  service.SetVideos({FakeVideo{"\"1\"", "video 1", "1504681200", "media-1"}});
  // A portable copy, which keeps its settings (the remembered IDs) beside itself.
  TempFolder program;
  fs::copy_file(VIDLARK_APP_PATH, program.path() / "vidlark");
  std::ofstream(program.path() / "vidlark.ini") << "[window]\nrecentUserIds=5571, 36180427593\n";
  QProcess window;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", display.Name());
  environment.insert("QT_QPA_PLATFORM", "xcb");
  environment.insert("VIDLARK_SERVICE_URL", QString::fromStdString(service.base()));
  environment.remove("DBUS_SESSION_BUS_ADDRESS");
  // Under AddressSanitizer the window is checked too, but for one thing:
  // libxkbcommon-x11 (the system's, loaded by the X11 platform only) hands
  // strndup a string that is not terminated, which strict string checks stop.
  if (environment.contains("ASAN_OPTIONS")) {
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":strict_string_checks=0");
  }
  window.setProcessEnvironment(environment);
  window.setProcessChannelMode(QProcess::MergedChannels);
  window.setProcessChannelMode(QProcess::MergedChannels);
  window.start(QString::fromStdString((program.path() / "vidlark").string()), {});
  ASSERT_TRUE(window.waitForStarted());

  std::optional<QString> id;
  ASSERT_TRUE(WaitUntil(
      [&] {
        // A window that ended is noticed (and its words kept) at once.
        if (window.waitForFinished(10)) return true;
        return (id = XDoTool(display.Name(), {"search", "--onlyvisible", "--pid", QString::number(window.processId()),
                                              "--name", "Vidlark"})) &&
               !id->isEmpty();
      },
      30s))
      << "the window did not show on " << display.Name().toStdString() << ", which holds: " << WindowsOn(display.Name())
      << "; it said: " << window.readAll().toStdString() << "; its threads: " << StacksOf(window.processId())
      << (window.state() == QProcess::NotRunning ? " and ended" : "");
  ASSERT_EQ(window.state(), QProcess::Running) << "the window ended: " << window.readAll().toStdString();
  const QString shown = id->section('\n', 0, 0);
  auto visibleWindows = [&] {
    std::optional<QString> all =
        XDoTool(display.Name(), {"search", "--onlyvisible", "--pid", QString::number(window.processId()), ""});
    return all ? static_cast<int>(all->split('\n', Qt::SkipEmptyParts).size()) : 0;
  };
  const int before = visibleWindows();
  // Into the ID box (分组框1 at 8,16; the box at 56,32 in it, 88 × 24), all of it chosen, then typed over.
  ASSERT_TRUE(XDoTool(display.Name(), {"mousemove", "--window", shown, "108", "60", "click", "1"}));
  ASSERT_TRUE(XDoTool(display.Name(), {"key", "--window", shown, "ctrl+a"}));
  ASSERT_TRUE(XDoTool(display.Name(), {"type", "--window", shown, "55"}));
  ASSERT_TRUE(WaitUntil([&] { return visibleWindows() > before; }, 10s)) << "the suggestions opened";
  // 开始下载 (at 576,21 in 分组框1, 112 × 40): one click.
  ASSERT_TRUE(XDoTool(display.Name(), {"mousemove", "--window", shown, "640", "57", "click", "1"}));
  EXPECT_TRUE(WaitUntil([&] { return !service.targets("/share/load_videos/").empty(); }, 15s))
      << "the one click started the job";
  if (!service.targets("/share/load_videos/").empty()) {
    EXPECT_NE(service.targets("/share/load_videos/").front().find("user_id=55&"), std::string::npos);
  }
  window.kill();
  window.waitForFinished();
}

}  // namespace
}  // namespace vidlark::testing

// Vidlark下载助手: opens the main window and runs until it is closed.
#include <QApplication>
#include <QSettings>
#include <cstdio>
#include <cstring>

#include "app/chinese_ui.h"
#include "app/desktop_proxy.h"
#include "app/main_window.h"
#include "job/service_url.h"
#include "settings/app_settings.h"
#include "settings/save_location.h"

namespace {

// The program's folder when it is a portable copy that can write there, else
// the user's Videos folder.
std::filesystem::path RunDirectory() {
  return vidlark::ChooseRunDirectory(QCoreApplication::applicationDirPath(),
                                     QString::fromUtf8(VIDLARK_INSTALLED_BIN_FOLDER));
}

// --version and --help are answered before anything needs a display.
bool AnsweredWithoutWindow(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
      std::printf("vidlark %s\n", VIDLARK_VERSION);
      return true;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(
          "Usage: vidlark [--version] [--help]\n"
          "Opens the Vidlark下载助手 window: type a Vidlark user's numeric ID and press 开始下载\n"
          "to save every video the user has published under 视频保存/<user ID>/.\n"
          "The console runner vidlark-cli does the same without a window.\n");
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (AnsweredWithoutWindow(argc, argv)) return 0;
  QApplication application(argc, argv);
  vidlark::app::UseChineseThroughout();
  // Ties the window to its desktop entry (its icon and name in the task bar).
  QGuiApplication::setDesktopFileName(VIDLARK_APP_ID);
  // Message boxes outlive nothing: the program ends when the window's close has completed.
  QApplication::setQuitOnLastWindowClosed(false);
  const QString serviceUrl = vidlark::DefaultServiceUrl();
  vidlark::SetProxyChoice(vidlark::app::DesktopProxyChoice(serviceUrl));
  // The settings, and what the window remembers: beside a portable copy, else
  // in the user's configuration folder (~/.config/vidlark/vidlark.ini).
  std::unique_ptr<QSettings> store = vidlark::OpenSettingsStore(QCoreApplication::applicationDirPath(),
                                                                QString::fromUtf8(VIDLARK_INSTALLED_BIN_FOLDER));
  const bool portable =
      vidlark::IsPortableCopy(QCoreApplication::applicationDirPath(), QString::fromUtf8(VIDLARK_INSTALLED_BIN_FOLDER));
  vidlark::app::MainWindow window({vidlark::ServiceUrlForJob(serviceUrl), RunDirectory(), store.get(), !portable});
  QObject::connect(&window, &vidlark::app::MainWindow::closeCompleted, &application, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  window.show();
  return QApplication::exec();
}

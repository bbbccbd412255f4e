// Vidlark下载助手: opens the main window and runs until it is closed.
#include <QApplication>

#include "app/desktop_proxy.h"
#include "app/main_window.h"
#include "app/save_location.h"
#include "job/service_url.h"

namespace {

// The program's folder when it can be written, else the user's Videos folder.
std::filesystem::path RunDirectory() {
  return vidlark::app::ChooseRunDirectory(QCoreApplication::applicationDirPath());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Ties the window to its desktop entry (its icon and name in the task bar).
  QGuiApplication::setDesktopFileName(VIDLARK_APP_ID);
  // Message boxes outlive nothing: the program ends when the window's close has completed.
  QApplication::setQuitOnLastWindowClosed(false);
  const QString serviceUrl = vidlark::DefaultServiceUrl();
  vidlark::SetProxyChoice(vidlark::app::DesktopProxyChoice(serviceUrl));
  vidlark::app::MainWindow window({vidlark::ServiceUrlForJob(serviceUrl), RunDirectory()});
  QObject::connect(&window, &vidlark::app::MainWindow::closeCompleted, &application, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  window.show();
  return QApplication::exec();
}

// Vidlark下载助手: opens the main window and runs until it is closed.
#include <QApplication>
#include <QDir>

#include "app/desktop_proxy.h"
#include "app/main_window.h"
#include "job/service_url.h"

namespace {

std::filesystem::path RunDirectory() {
  QString folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
  return std::filesystem::path(folder.toStdU16String());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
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

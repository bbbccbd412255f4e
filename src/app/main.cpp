// Vidlark下载助手: opens the main window and runs until it is closed.
#include <QApplication>
#include <QDir>

#include "app/main_window.h"
#include "job/service_url.h"
#include "util/code_page.h"

namespace {

std::filesystem::path RunDirectory() {
  QString folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
  return std::filesystem::path(folder.toStdU16String());
}

// The compiled service, unless VIDLARK_SERVICE_URL points this build elsewhere.
vidlark::Text ServiceUrl() {
  QString url = QString::fromUtf8(vidlark::kServiceUrl);
  if (qEnvironmentVariableIsSet("VIDLARK_SERVICE_URL")) url = qEnvironmentVariable("VIDLARK_SERVICE_URL");
  while (url.endsWith('/')) url.chop(1);
  return vidlark::Utf16ToGbk(url.toStdU16String());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Message boxes outlive nothing: the program ends when the window's close has completed.
  QApplication::setQuitOnLastWindowClosed(false);
  vidlark::app::MainWindow window({ServiceUrl(), RunDirectory()});
  QObject::connect(&window, &vidlark::app::MainWindow::closeCompleted, &application, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  window.show();
  return QApplication::exec();
}

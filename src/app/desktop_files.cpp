#include "app/desktop_files.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>

#include "util/qt_text.h"

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
#include "app/session_bus.h"
#endif

namespace vidlark::app {

void OpenPath(const std::filesystem::path& path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(PathToQString(path)));
}

void ShowInFolder(const std::filesystem::path& file) {
  const QString path = PathToQString(file);
  const std::filesystem::path folder = file.parent_path();
#if defined(Q_OS_WIN)
  if (!QProcess::startDetached("explorer.exe", {"/select,", QDir::toNativeSeparators(path)})) OpenPath(folder);
#elif defined(Q_OS_MACOS)
  if (!QProcess::startDetached("open", {"-R", path})) OpenPath(folder);
#else
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
  CallOnSessionBus(call, [folder] { OpenPath(folder); });
#endif
}

}  // namespace vidlark::app

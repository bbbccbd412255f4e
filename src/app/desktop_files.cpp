/*
 * Hands paths to the desktop. OpenPath goes through QDesktopServices, and ShowInFolder asks the
 * platform's file manager to select the file. Failing that, it opens the folder with OpenPath, and
 * runs cannotOpen only when that fails too.
 */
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

bool OpenPath(const std::filesystem::path& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(PathToQString(path)));
}

void ShowInFolder(const std::filesystem::path& file, CannotOpen cannotOpen) {
  const QString path = PathToQString(file);
  const std::filesystem::path folder = file.parent_path();
  // One fallback serves every platform, and it takes ownership of cannotOpen.
  auto openFolder = [folder, cannotOpen = std::move(cannotOpen)] {
    if (!OpenPath(folder)) cannotOpen(folder);
  };
#if defined(Q_OS_WIN)
  if (!QProcess::startDetached("explorer.exe", {"/select,", QDir::toNativeSeparators(path)})) openFolder();
#elif defined(Q_OS_MACOS)
  if (!QProcess::startDetached("open", {"-R", path})) openFolder();
#else
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  // ShowItems takes a list of file URIs and a startup id, which is left empty here.
  call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
  // openFolder goes along with the call as the fallback to use when no file manager answers.
  CallOnSessionBus(call, std::move(openFolder));
#endif
}

}  // namespace vidlark::app

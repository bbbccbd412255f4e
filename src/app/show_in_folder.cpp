/*
 * Reveals a file in the file manager by a different route per platform: a detached Explorer or
 * `open -R` process on Windows and macOS, or a D-Bus ShowItems call elsewhere. Each route falls
 * back to OpenFolder, which opens the parent folder without selecting the file.
 */
#include "app/show_in_folder.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>

#include "util/qt_text.h"

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace vidlark::app {
namespace {

void OpenFolder(const std::filesystem::path& file) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(PathToQString(file.parent_path())));
}

}  // namespace

void ShowInFolder(const std::filesystem::path& file) {
  const QString path = PathToQString(file);
#if defined(Q_OS_WIN)
  // The fallback runs only when the process cannot be started; startDetached says nothing of what
  // Explorer does after that.
  if (!QProcess::startDetached("explorer.exe", {"/select,", QDir::toNativeSeparators(path)})) OpenFolder(file);
#elif defined(Q_OS_MACOS)
  if (!QProcess::startDetached("open", {"-R", path})) OpenFolder(file);
#else
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    OpenFolder(file);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
  // Asynchronous, so that a file manager slow to start never holds the window.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), nullptr);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, file] {
    if (QDBusPendingReply<>(*watcher).isError()) OpenFolder(file);
    watcher->deleteLater();
  });
#endif
}

}  // namespace vidlark::app

#include "app/desktop_notification.h"

#include <QSystemTrayIcon>
#include <QTimer>
#include <QVariantMap>

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
#include "app/session_bus.h"
#endif

namespace vidlark::app {
namespace {

constexpr int kTrayMessageMilliseconds = 10000;

void ShowTrayMessage(const QString& summary, const QString& body, const QIcon& icon) {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  // A tray icon only for the message's time: the program keeps none otherwise.
  auto* tray = new QSystemTrayIcon(icon);
  tray->show();
  tray->showMessage(summary, body, icon, kTrayMessageMilliseconds);
  QTimer::singleShot(kTrayMessageMilliseconds, tray, &QObject::deleteLater);
}

}  // namespace

void NotifyDesktop(const QString& summary, const QString& body, const QIcon& icon) {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
  ShowTrayMessage(summary, body, icon);
#else
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                     "org.freedesktop.Notifications", "Notify");
  QVariantMap hints;
  hints.insert("desktop-entry", QString(VIDLARK_APP_ID));
  call << QString::fromUtf8("Vidlark下载助手") << 0U << QString(VIDLARK_APP_ID) << summary << body << QStringList()
       << hints << -1;
  CallOnSessionBus(call, [summary, body, icon] { ShowTrayMessage(summary, body, icon); });
#endif
}

}  // namespace vidlark::app

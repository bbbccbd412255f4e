/*
 * Shows the end-of-job notice. On Windows and macOS it is a tray balloon. Elsewhere it goes
 * through the freedesktop notification call on the session bus, with the tray balloon handed along
 * as the fallback.
 */
#include "app/desktop_notification.h"

#include <QSystemTrayIcon>
#include <QTimer>

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
#include "app/session_bus.h"
#include "desktop/freedesktop_notification.h"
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
  // The icon has no parent, so it deletes itself once the balloon's ten seconds are up.
  QTimer::singleShot(kTrayMessageMilliseconds, tray, &QObject::deleteLater);
}

}  // namespace

void NotifyDesktop(const QString& summary, const QString& body, const QIcon& icon) {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
  ShowTrayMessage(summary, body, icon);
#else
  CallOnSessionBus(desktop::NotifyCall(summary, body), [summary, body, icon] { ShowTrayMessage(summary, body, icon); });
#endif
}

}  // namespace vidlark::app

/*
 * Sends a D-Bus call asynchronously and reports only failure, either at once or when the reply
 * comes back as an error.
 */
#include "app/session_bus.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>

#include "settings/session_bus_address.h"

namespace vidlark::app {

void CallOnSessionBus(const QDBusMessage& call, std::function<void()> failed) {
  if (!SessionBusNamed()) {
    failed();
    return;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    failed();
    return;
  }
  // The watcher has no parent and deletes itself once the reply arrives.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), nullptr);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, failed = std::move(failed)] {
    if (watcher->isError()) failed();
    watcher->deleteLater();
  });
}

}  // namespace vidlark::app

/*
 * Drives the user's systemd manager through chains of asynchronous D-Bus calls, where each reply
 * handler sends the next call. Call wraps every send: it refuses when no session bus is named or
 * connected, and it ties each handler to this object so that nothing runs once the object is gone.
 * Ask reads the unit-file state, loads the unit, then reads the next realtime elapse. SetEnabled
 * either enables, reloads and starts the unit, or stops, disables and reloads it. Each chain ends
 * in Ask.
 */
#include "app/systemd_user_timer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <functional>
#include <memory>

#include "settings/session_bus_address.h"

namespace vidlark::app {
namespace {

const QString kService = QStringLiteral("org.freedesktop.systemd1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString kManager = QStringLiteral("org.freedesktop.systemd1.Manager");

using Replied = std::function<void(const QDBusMessage&)>;
using Failed = std::function<void(const QString&)>;

// Sends `call`; on the calling thread later, `replied` with the answer or
// `failed` with the error's message (at once when there is no session bus).
// Nothing runs once `context` is gone.
void Call(QObject* context, const QDBusMessage& call, Replied replied, Failed failed) {
  // Never QDBusConnection::sessionBus() where no bus is named: libdbus would launch one.
  if (!SessionBusNamed()) {
    // This failure is reported synchronously, so the caller's `failed` handler may run before Call
    // returns.
    failed(QStringLiteral("no session bus"));
    return;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    failed(QStringLiteral("no session bus"));
    return;
  }
  // The watcher is parented to `context`, so it is destroyed along with it even if no reply ever
  // arrives.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                   [watcher, replied = std::move(replied), failed = std::move(failed)] {
                     watcher->deleteLater();
                     const QDBusMessage reply = watcher->reply();
                     if (reply.type() == QDBusMessage::ErrorMessage) {
                       // The readable message is used when there is one; otherwise the reply's
                       // error name is used.
                       failed(reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage());
                     } else {
                       replied(reply);
                     }
                   });
}

QDBusMessage ManagerCall(const QString& method, const QList<QVariant>& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManager, method);
  call.setArguments(arguments);
  return call;
}

}  // namespace

SystemdUserTimer::SystemdUserTimer(QString unit, QObject* parent) : QObject(parent), unit_(std::move(unit)) {}

void SystemdUserTimer::Ask() {
  auto unavailable = [this](const QString&) { emit this->unavailable(); };
  Call(
      this, ManagerCall("GetUnitFileState", {unit_}),
      [this, unavailable](const QDBusMessage& reply) {
        const QString state = reply.arguments().value(0).toString();
        // Only these two states count as enabled; any other answer, including a missing argument,
        // counts as disabled.
        const bool enabled = state == "enabled" || state == "enabled-runtime";
        // The next run is the loaded timer's: none when it does not run.
        Call(
            this, ManagerCall("LoadUnit", {unit_}),
            [this, enabled](const QDBusMessage& loaded) {
              // LoadUnit answers with the unit's object path, and the timer property is read on
              // that path through the standard Properties interface.
              const QString path = qvariant_cast<QDBusObjectPath>(loaded.arguments().value(0)).path();
              QDBusMessage get =
                  QDBusMessage::createMethodCall(kService, path, "org.freedesktop.DBus.Properties", "Get");
              get.setArguments(
                  {QStringLiteral("org.freedesktop.systemd1.Timer"), QStringLiteral("NextElapseUSecRealtime")});
              Call(
                  this, get,
                  [this, enabled](const QDBusMessage& value) {
                    const qulonglong micros =
                        qvariant_cast<QDBusVariant>(value.arguments().value(0)).variant().toULongLong();
                    // The property is in microseconds and is truncated to whole seconds, so
                    // 5500000 becomes 5; zero stays zero.
                    emit answered(enabled, static_cast<std::int64_t>(micros / 1000000));
                  },
                  [this, enabled](const QString&) { emit answered(enabled, 0); });
            },
            [this, enabled](const QString&) { emit answered(enabled, 0); });
      },
      unavailable);
}

void SystemdUserTimer::SetEnabled(bool on) {
  // Each step after the one before; a refusal ends the chain, and the state is asked anew either way.
  auto refused = [this](const QString& error) {
    // The error is emitted first, and then Ask reads the state again, so the window shows what
    // holds after a chain that stopped partway.
    emit failed(error);
    Ask();
  };
  // Reload makes the manager reread unit files after they are enabled or disabled; `then` runs
  // only if the reload succeeds.
  auto reload = [this, refused](std::function<void()> then) {
    Call(
        this, ManagerCall("Reload", {}), [then = std::move(then)](const QDBusMessage&) { then(); }, refused);
  };
  const QStringList units{unit_};
  if (on) {
    // The arguments are runtime false, so the enablement is persistent, and force true, so
    // existing links are replaced.
    Call(
        this, ManagerCall("EnableUnitFiles", {units, false, true}),
        [this, reload, refused](const QDBusMessage&) {
          reload([this, refused] {
            Call(
                this, ManagerCall("StartUnit", {unit_, QStringLiteral("replace")}),
                [this](const QDBusMessage&) { Ask(); }, refused);
          });
        },
        refused);
    return;
  }
  // The unit is stopped before it is disabled, which reverses the enable order; the runtime flag
  // false removes the persistent links.
  Call(
      this, ManagerCall("StopUnit", {unit_, QStringLiteral("replace")}),
      [this, reload, refused, units](const QDBusMessage&) {
        Call(
            this, ManagerCall("DisableUnitFiles", {units, false}),
            [this, reload](const QDBusMessage&) { reload([this] { Ask(); }); }, refused);
      },
      refused);
}

}  // namespace vidlark::app

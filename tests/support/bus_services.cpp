/*
 * Implements objects whose exported slots answer D-Bus calls the way a notification service, a
 * systemd manager and a secret service would, while recording what they were asked. SystemdManager
 * logs each call first, then checks for the one known unit or for the method named in refuse; if
 * that check fails, it answers with a D-Bus error through its QDBusContext. HeldSecretService
 * defers its replies until Release. BusService owns a named connection that exports such an object
 * and publishes it under a service name, and undoes both when it is destroyed.
 */
#include "support/bus_services.h"

namespace vidlark::testing {

uint NotificationService::Notify(const QString& application, uint /*replaces*/, const QString& /*icon*/,
                                 const QString& summary, const QString& body, const QStringList& /*actions*/,
                                 const QVariantMap& /*hints*/, int /*timeout*/) {
  notices.push_back({application, summary, body});
  // The returned id is the count of notices so far, so the first notice gets 1.
  return static_cast<uint>(notices.size());
}

bool SystemdManager::Refused(const QString& method) {
  if (method != refuse) return false;
  // Once sendErrorReply has sent the error as the answer, the value the slot returns afterwards
  // never reaches the client.
  sendErrorReply("org.freedesktop.DBus.Error.AccessDenied", "Access denied");
  return true;
}

bool SystemdManager::Known(const QString& unit) {
  if (unit == "vidlark-check.timer") return true;
  sendErrorReply("org.freedesktop.systemd1.NoSuchUnit", "No such file or directory");
  return false;
}

QString SystemdManager::GetUnitFileState(const QString& unit) {
  // The call is logged before the unit check, so calls also shows requests for unknown units.
  calls.append("GetUnitFileState " + unit);
  if (!Known(unit)) return {};
  return enabled ? "enabled" : "disabled";
}

QDBusObjectPath SystemdManager::LoadUnit(const QString& unit) {
  calls.append("LoadUnit " + unit);
  if (!Known(unit)) return {};
  return QDBusObjectPath(kUnitPath);
}

bool SystemdManager::EnableUnitFiles(const QStringList& units, bool runtime, bool force) {
  calls.append(
      QString("EnableUnitFiles %1 %2 %3").arg(units.join(','), runtime ? "true" : "false", force ? "true" : "false"));
  if (Refused("EnableUnitFiles")) return false;
  // enabled changes only when the call is not refused, so after a refused call GetUnitFileState
  // reports the old state.
  enabled = true;
  return true;
}

void SystemdManager::DisableUnitFiles(const QStringList& units, bool runtime) {
  calls.append(QString("DisableUnitFiles %1 %2").arg(units.join(','), runtime ? "true" : "false"));
  if (Refused("DisableUnitFiles")) return;
  enabled = false;
}

void SystemdManager::Reload() {
  calls.append("Reload");
  // Reload changes no state; a refusal here only sends the error.
  Refused("Reload");
}

QDBusObjectPath SystemdManager::StartUnit(const QString& unit, const QString& mode) {
  calls.append("StartUnit " + unit + " " + mode);
  if (Refused("StartUnit")) return {};
  // Once running, the timer's NextElapseUSecRealtime reports nextRunSeconds in microseconds
  // instead of 0.
  timer.running = true;
  return QDBusObjectPath("/org/freedesktop/systemd1/job/1");
}

QDBusObjectPath SystemdManager::StopUnit(const QString& unit, const QString& mode) {
  calls.append("StopUnit " + unit + " " + mode);
  if (Refused("StopUnit")) return {};
  timer.running = false;
  return QDBusObjectPath("/org/freedesktop/systemd1/job/2");
}

void HeldSecretService::Hold() {
  // connection() and message() are valid only during the call, so both are copied now; the delayed
  // reply keeps the call open after the slot returns.
  setDelayedReply(true);
  held_.emplace_back(connection(), message());
}

QDBusVariant HeldSecretService::OpenSession(const QString&, const QDBusVariant&, QDBusObjectPath&) {
  Hold();
  return {};
}

QList<QDBusObjectPath> HeldSecretService::SearchItems(const QVariantMap&, QList<QDBusObjectPath>&) {
  Hold();
  return {};
}

void HeldSecretService::Release() {
  // Each held call gets an AccessDenied error on the connection it came on; clearing the list
  // afterwards means a second Release sends nothing.
  for (auto& [bus, call] : held_) bus.send(call.createErrorReply(QDBusError::AccessDenied, "released by the test"));
  held_.clear();
}

BusService::BusService(const QString& name, const QString& path, QObject* object, const QString& address)
    : connection_(QDBusConnection::connectToBus(
          address.isEmpty() ? qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS") : address, name)),
      name_(name) {
  // true only if the connection is up, the object's slots and properties are exported at path, and
  // the name is claimed; the && skips the later steps once one fails.
  registered_ = connection_.isConnected() &&
                connection_.registerObject(path, object,
                                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
                connection_.registerService(name);
}

bool BusService::Add(const QString& path, QObject* object) {
  return connection_.registerObject(path, object,
                                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
}

BusService::~BusService() {
  // The name was also the connection's name, so this disconnects exactly this service's
  // connection.
  connection_.unregisterService(name_);
  QDBusConnection::disconnectFromBus(name_);
}

}  // namespace vidlark::testing

#include "support/bus_services.h"

namespace vidlark::testing {

uint NotificationService::Notify(const QString& application, uint /*replaces*/, const QString& /*icon*/,
                                 const QString& summary, const QString& body, const QStringList& /*actions*/,
                                 const QVariantMap& /*hints*/, int /*timeout*/) {
  notices.push_back({application, summary, body});
  return static_cast<uint>(notices.size());
}

BusService::BusService(const QString& name, const QString& path, QObject* object, const QString& address)
    : connection_(QDBusConnection::connectToBus(
          address.isEmpty() ? qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS") : address, name)),
      name_(name) {
  registered_ = connection_.isConnected() &&
                connection_.registerObject(path, object, QDBusConnection::ExportAllSlots) &&
                connection_.registerService(name);
}

BusService::~BusService() {
  connection_.unregisterService(name_);
  QDBusConnection::disconnectFromBus(name_);
}

}  // namespace vidlark::testing

// Desktop services of the tests' own on a session bus: each on a connection
// of its own, answering in the thread that pumps the Qt events.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace vidlark::testing {

// A freedesktop notification service that keeps every notice it is given.
class NotificationService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  struct Notice {
    QString application, summary, body;
  };
  std::vector<Notice> notices;

 public slots:
  uint Notify(const QString& application, uint replaces, const QString& icon, const QString& summary,
              const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
};

// `object` serves under `name` on the bus at `address` (the session bus's when
// empty) while this lives.
class BusService {
 public:
  BusService(const QString& name, const QString& path, QObject* object, const QString& address = {});
  ~BusService();
  BusService(const BusService&) = delete;
  BusService& operator=(const BusService&) = delete;
  bool registered() const { return registered_; }

 private:
  QDBusConnection connection_;
  QString name_;
  bool registered_ = false;
};

}  // namespace vidlark::testing

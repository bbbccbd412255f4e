// Desktop services of the tests' own on a session bus: each on a connection
// of its own, answering in the thread that pumps the Qt events.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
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

// A systemd user manager that knows one timer unit: it keeps the calls it
// was given ("EnableUnitFiles vidlark-check.timer false true"), and the
// timer's state and next run as the calls leave them.
class SystemdTimerUnit : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.systemd1.Timer")
  Q_PROPERTY(qulonglong NextElapseUSecRealtime READ NextElapseUSecRealtime)

 public:
  qulonglong NextElapseUSecRealtime() const { return running ? nextRunSeconds * 1000000ULL : 0; }
  bool running = false;
  qulonglong nextRunSeconds = 0;  // what the timer says once it runs
};

class SystemdManager : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.systemd1.Manager")

 public:
  static constexpr const char* kUnitPath = "/org/freedesktop/systemd1/unit/vidlark_2dcheck_2etimer";
  SystemdTimerUnit timer;
  QStringList calls;
  bool enabled = false;
  QString refuse;  // a method that answers with an error

 public slots:
  QString GetUnitFileState(const QString& unit);
  QDBusObjectPath LoadUnit(const QString& unit);
  bool EnableUnitFiles(const QStringList& units, bool runtime, bool force);
  void DisableUnitFiles(const QStringList& units, bool runtime);
  void Reload();
  QDBusObjectPath StartUnit(const QString& unit, const QString& mode);
  QDBusObjectPath StopUnit(const QString& unit, const QString& mode);

 private:
  bool Refused(const QString& method);
  bool Known(const QString& unit);
};

// A secret service that takes every call and answers none until Release():
// a keyring that waits for its user (a locked one asking for its password).
class HeldSecretService : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Secret.Service")

 public:
  // Calls taken and not answered yet.
  int Held() const { return static_cast<int>(held_.size()); }
  // Answers every held call with an error.
  void Release();

 public slots:
  QDBusVariant OpenSession(const QString& algorithm, const QDBusVariant& input, QDBusObjectPath& result);
  QList<QDBusObjectPath> SearchItems(const QVariantMap& attributes, QList<QDBusObjectPath>& locked);

 private:
  void Hold();
  // Each call with the connection it came on (only known during the call).
  std::vector<std::pair<QDBusConnection, QDBusMessage>> held_;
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
  // Another object at `path` on the same connection.
  bool Add(const QString& path, QObject* object);

 private:
  QDBusConnection connection_;
  QString name_;
  bool registered_ = false;
};

}  // namespace vidlark::testing

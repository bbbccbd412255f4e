// The user's systemd manager, asked over D-Bus (org.freedesktop.systemd1 on
// the session bus) about one timer unit, and told to enable and start it or
// to stop and disable it, as `systemctl --user enable --now` would. Every
// call is made without waiting, so that a manager slow to answer never holds
// the window. Where there is no such manager (Windows, a desktop without
// systemd, a timer the manager does not know) it says so.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

namespace vidlark::app {

class SystemdUserTimer : public QObject {
  Q_OBJECT

 public:
  SystemdUserTimer(QString unit, QObject* parent);

  // Asks the manager whether the timer is enabled and when it runs next:
  // `answered` or `unavailable` follows.
  void Ask();
  // Enables and starts the timer (`on`), or stops and disables it; `failed`
  // follows a refusal, and then (as after success) what `Ask` learns.
  void SetEnabled(bool on);

 signals:
  // `nextRun`: Unix seconds; 0 when the manager has none (the timer is not running).
  void answered(bool enabled, std::int64_t nextRun);
  void unavailable();
  void failed(const QString& error);

 private:
  const QString unit_;
};

}  // namespace vidlark::app

// Where the program is built without D-Bus (Windows, macOS) no systemd
// manager can answer: the window keeps the automatic checks itself.
#include <QTimer>

#include "app/systemd_user_timer.h"

namespace vidlark::app {

SystemdUserTimer::SystemdUserTimer(QString unit, QObject* parent) : QObject(parent), unit_(std::move(unit)) {}

void SystemdUserTimer::Ask() {
  QTimer::singleShot(0, this, [this] { emit unavailable(); });
}

void SystemdUserTimer::SetEnabled(bool) { Ask(); }

}  // namespace vidlark::app

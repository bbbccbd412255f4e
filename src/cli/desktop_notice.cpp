#include "cli/desktop_notice.h"

#include <QDBusConnection>

#include "desktop/freedesktop_notification.h"
#include "settings/session_bus_address.h"
#include "util/qt_text.h"

namespace vidlark::cli {
namespace {

// A notification service that D-Bus starts on demand answers within this.
constexpr int kAnswerMilliseconds = 5000;

}  // namespace

void NotifyDesktop(const Text& summary, const Text& body) {
  if (!SessionBusNamed()) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // The answer (the notice's number, or an error) says nothing the run needs.
  bus.call(desktop::NotifyCall(ToQString(summary), ToQString(body)), QDBus::Block, kAnswerMilliseconds);
}

}  // namespace vidlark::cli

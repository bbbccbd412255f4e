#include "settings/session_bus_address.h"

#include <QFileInfo>
#include <QString>

namespace vidlark {

bool SessionBusNamed() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo::exists(runtime + "/bus");
#else
  return false;
#endif
}

}  // namespace vidlark

// The desktop's proxy configuration, for a user whose environment names none:
// what Qt reports for the service (on Linux through libproxy, which reads the
// GNOME and KDE settings where their modules are installed).
#pragma once

#include <QString>

#include "net/proxy.h"

namespace vidlark::app {

// The proxy to choose for requests to `serviceUrl`: the system's as it stands
// when the environment names a proxy or the desktop none, else the desktop's.
ProxyChoice DesktopProxyChoice(const QString& serviceUrl);

}  // namespace vidlark::app

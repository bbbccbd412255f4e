// Calls on the desktop's D-Bus session bus (freedesktop desktops only), made
// without waiting, so that a service slow to start never holds the window.
#pragma once

#include <QDBusMessage>
#include <functional>

namespace vidlark::app {

// Sends `call`; `failed` runs later on the calling thread when the call gets
// an error, or at once when there is no session bus.
void CallOnSessionBus(const QDBusMessage& call, std::function<void()> failed);

}  // namespace vidlark::app

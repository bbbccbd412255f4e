// The freedesktop notification service's Notify call, as the window and the
// console runner both make it: the program's name, its icon and desktop
// entry, a summary and a body, shown for the service's own time.
#pragma once

#include <QDBusMessage>
#include <QString>

namespace vidlark::desktop {

QDBusMessage NotifyCall(const QString& summary, const QString& body);

}  // namespace vidlark::desktop

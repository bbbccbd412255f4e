#include "desktop/freedesktop_notification.h"

#include <QStringList>
#include <QVariantMap>

namespace vidlark::desktop {

QDBusMessage NotifyCall(const QString& summary, const QString& body) {
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                     "org.freedesktop.Notifications", "Notify");
  QVariantMap hints;
  hints.insert("desktop-entry", QString(VIDLARK_APP_ID));
  // No notice to replace (0), the installed icon by name, no actions, the service's own timeout (-1).
  call << QString::fromUtf8("Vidlark下载助手") << 0U << QString(VIDLARK_APP_ID) << summary << body << QStringList()
       << hints << -1;
  return call;
}

}  // namespace vidlark::desktop

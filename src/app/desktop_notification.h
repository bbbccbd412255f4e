// A notice on the desktop that a job has ended, for a user who looks at
// another window: the freedesktop notification service over D-Bus where it
// runs, else the system tray's message where there is a tray, else nothing.
#pragma once

#include <QIcon>
#include <QString>

namespace vidlark::app {

// Returns at once, and fails silently: the job's message box says it all too.
void NotifyDesktop(const QString& summary, const QString& body, const QIcon& icon);

}  // namespace vidlark::app

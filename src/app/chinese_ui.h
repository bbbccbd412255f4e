// The window speaks Chinese whatever the system's language: Qt's own texts
// (message box buttons, the calendar's month and day names, the line edit's
// menu) come from Qt's Chinese translations, and dates from the Chinese locale.
#pragma once

namespace vidlark::app {

// Once the application object exists, before the first widget is made.
void UseChineseThroughout();

}  // namespace vidlark::app

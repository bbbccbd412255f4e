// Whether the desktop session names a D-Bus session bus. Asking Qt for the
// session bus where none is named has libdbus start one (dbus-launch), which
// outlives the program: every use of the session bus asks this first.
#pragma once

namespace vidlark {

// DBUS_SESSION_BUS_ADDRESS is set, or the user's runtime folder has the
// bus's socket ($XDG_RUNTIME_DIR/bus), as libdbus looks for it.
bool SessionBusNamed();

}  // namespace vidlark

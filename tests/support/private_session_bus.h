// A D-Bus session bus of the tests' own: a real dbus-daemon with no service
// files, so that nothing on the machine (a notification daemon, a file
// manager) answers in place of what a test puts there. Started before the Qt
// application, so that the program's session-bus connection goes to it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace vidlark::testing {

class PrivateSessionBus {
 public:
  // Starts the daemon and points DBUS_SESSION_BUS_ADDRESS at it; address()
  // stays empty when dbus-daemon cannot be started.
  PrivateSessionBus();
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  const std::string& address() const { return address_; }

 private:
  TempFolder folder_;
  std::string address_;
  pid_t daemon_ = -1;
};

}  // namespace vidlark::testing

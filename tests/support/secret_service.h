// A real freedesktop secret service on the tests' session bus: Debian's
// gnome-keyring-daemon with its secrets component only, its login keyring
// made and unlocked with a test password in a folder of the test's own.
#pragma once

#include <sys/types.h>

#include <QString>

#include "support/temp_folder.h"

namespace vidlark::testing {

class SecretService {
 public:
  // Starts the daemon on the bus DBUS_SESSION_BUS_ADDRESS names and waits
  // until it answers; Running() says whether it does.
  SecretService();
  ~SecretService();
  SecretService(const SecretService&) = delete;
  SecretService& operator=(const SecretService&) = delete;

  bool Running() const { return running_; }
  // What `secret-tool search --all ATTRIBUTE VALUE` prints about the keyring's items.
  QString Search(const QString& attribute, const QString& value) const;

 private:
  TempFolder home_;
  pid_t daemon_ = -1;
  bool running_ = false;
};

}  // namespace vidlark::testing

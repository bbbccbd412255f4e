/*
 * Writes a session-bus config that listens on a unix socket inside a temporary folder, then forks
 * dbus-daemon with that config and its stdout piped back. The first line the daemon prints is
 * taken as its address and exported for later connections. The destructor terminates and reaps the
 * daemon.
 */
#include "support/private_session_bus.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace vidlark::testing {

PrivateSessionBus::PrivateSessionBus() {
  const std::filesystem::path config = folder_.path() / "session.conf";
  std::ofstream(config) << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" << folder_.path().string()
                        << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
  int out[2];
  if (pipe(out) != 0) return;
  std::string configArgument = "--config-file=" + config.string();
  daemon_ = fork();
  if (daemon_ == 0) {
    // The daemon goes with the test process, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execlp("dbus-daemon", "dbus-daemon", configArgument.c_str(), "--nofork", "--print-address", nullptr);
    _exit(127);
  }
  // The parent closes its write end before reading, so the read below sees end of file once the
  // child exits or exec fails, instead of blocking for ever.
  close(out[1]);
  if (daemon_ < 0) {
    close(out[0]);
    return;
  }
  // The daemon prints its address once it listens; end of output means it failed.
  char c = 0;
  std::string line;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  // An empty line leaves address() empty and DBUS_SESSION_BUS_ADDRESS unchanged.
  if (line.empty()) return;
  address_ = line;
  setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateSessionBus::~PrivateSessionBus() {
  // A daemon_ of -1 means the pipe or the fork failed, so there is no process to signal.
  if (daemon_ <= 0) return;
  kill(daemon_, SIGTERM);
  waitpid(daemon_, nullptr, 0);
}

}  // namespace vidlark::testing

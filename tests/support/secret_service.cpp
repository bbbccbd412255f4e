/*
 * Runs gnome-keyring-daemon with only its secrets component, inside a temporary home, and unlocks
 * its keyring with a fixed password fed on stdin. It then waits until the session bus shows the
 * org.freedesktop.secrets name, and running_ records whether that happened. Search calls
 * secret-tool to list the matching items.
 */
#include "support/secret_service.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <cstdlib>
#include <filesystem>

#include "support/wait.h"

namespace vidlark::testing {
namespace {

constexpr char kPassword[] = "test keyring password";

}  // namespace

SecretService::SecretService() {
  const std::filesystem::path home = home_.path();
  std::filesystem::create_directories(home / "run");
  // permissions replaces the folder's mode with read, write and execute for the owner only.
  std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
  int in[2];
  if (pipe(in) != 0) return;
  daemon_ = fork();
  if (daemon_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(in[0], STDIN_FILENO);
    close(in[0]);
    close(in[1]);
    // The keyring's files in the test's folder, never the user's.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    execlp("gnome-keyring-daemon", "gnome-keyring-daemon", "--foreground", "--components=secrets", "--unlock", nullptr);
    _exit(127);
  }
  close(in[0]);
  if (daemon_ < 0) {
    close(in[1]);
    return;
  }
  // --unlock reads the password up to the end of its input.
  [[maybe_unused]] const ssize_t wrote = write(in[1], kPassword, sizeof kPassword - 1);
  // Closing the write end gives the daemon end of input, which ends the password.
  close(in[1]);
  running_ = WaitUntil(
      [] { return QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.secrets").value(); });
}

SecretService::~SecretService() {
  // A negative daemon_ is a failed fork, and there is nothing to stop.
  if (daemon_ <= 0) return;
  kill(daemon_, SIGTERM);
  waitpid(daemon_, nullptr, 0);
}

QString SecretService::Search(const QString& attribute, const QString& value) const {
  QProcess tool;
  tool.start("secret-tool", {"search", "--all", "--unlock", attribute, value});
  tool.waitForFinished(15000);
  // Standard output and error are joined, so a test sees the tool's errors too. The wait is capped
  // at 15 seconds.
  return QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
}

}  // namespace vidlark::testing

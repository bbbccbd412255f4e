#include "settings/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "settings/app_settings.h"
#include "settings/proxy_password.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vidlark {
namespace {

constexpr const char* kNarrowed = "proxy/narrowedUntold";

#ifndef _WIN32
// An empty file only its owner can read, in a folder made only for its owner
// when missing; QSettings then writes over it keeping those permissions.
void CreateOwnerOnly(const QString& fileName) {
  const QString folderName = QFileInfo(fileName).absolutePath();
  if (!QFileInfo::exists(folderName)) {
    QDir().mkpath(QFileInfo(folderName).absolutePath());
    ::mkdir(QFile::encodeName(folderName).constData(), 0700);
  }
  const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

// True when the file could be read by others and now cannot.
bool NarrowToOwner(const QString& fileName) {
  const QByteArray file = QFile::encodeName(fileName);
  struct stat status {};
  if (::stat(file.constData(), &status) != 0 || (status.st_mode & 077) == 0) return false;
  return ::chmod(file.constData(), status.st_mode & 0700) == 0;
}
#endif

}  // namespace

SettingsWritten SyncSettings(QSettings& store) {
  SettingsWritten written;
#ifndef _WIN32
  const QString fileName = store.fileName();
  if (store.format() == QSettings::IniFormat && !fileName.isEmpty()) {
    if (!QFileInfo::exists(fileName)) CreateOwnerOnly(fileName);
    const bool password = !ProxyPassword(store.value(kProxyUrlKey).toString().toStdString()).empty();
    if (password && NarrowToOwner(fileName)) {
      written.narrowed = true;
      store.setValue(kNarrowed, true);
    }
  }
#endif
  store.sync();
  written.ok = store.status() == QSettings::NoError;
  return written;
}

bool NarrowingUntold(const QSettings& store) { return store.value(kNarrowed).toBool(); }

void NarrowingTold(QSettings& store) {
  store.remove(kNarrowed);
  SyncSettings(store);
}

}  // namespace vidlark

#include "settings/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <optional>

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

// A writer holds the lock for milliseconds; many at once (a script's loop of
// --follow, slow machines) queue for it. A lock older than kStaleLockMs was
// left by a writer that died (one whose process is gone is taken over at once).
constexpr int kLockWaitMs = 60000;
constexpr int kStaleLockMs = 30000;

// The folder the file goes in, made owner-only when it is missing.
void MakeFolderFor(const QString& fileName) {
  const QString folderName = QFileInfo(fileName).absolutePath();
  if (QFileInfo::exists(folderName)) return;
  QDir().mkpath(QFileInfo(folderName).absolutePath());
#ifndef _WIN32
  ::mkdir(QFile::encodeName(folderName).constData(), 0700);
#else
  QDir().mkpath(folderName);
#endif
}

#ifndef _WIN32
// An empty file only its owner can read, in a folder made only for its owner
// when missing; QSettings then writes over it keeping those permissions. A
// symbolic link to a file not there yet: the file it names.
void CreateOwnerOnly(QString fileName) {
  if (const QFileInfo link(fileName); link.isSymLink()) fileName = link.symLinkTarget();
  MakeFolderFor(fileName);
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

// A new file is made owner-only, and one that holds a password is narrowed to its owner.
void MakePrivate(QSettings& store, SettingsWritten& written) {
#ifndef _WIN32
  const QString fileName = store.fileName();
  if (store.format() != QSettings::IniFormat || fileName.isEmpty()) return;
  if (!QFileInfo::exists(fileName)) CreateOwnerOnly(fileName);
  const bool password = !ProxyPassword(store.value(kProxyUrlKey).toString().toStdString()).empty();
  if (password && NarrowToOwner(fileName)) {
    written.narrowed = true;
    store.setValue(kNarrowed, true);
  }
#else
  (void)store;
  (void)written;
#endif
}

}  // namespace

QString SettingsReadError(QSettings& store) {
  const QString fileName = store.fileName();
  if (store.format() == QSettings::IniFormat && !fileName.isEmpty() && QFileInfo::exists(fileName)) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return QString::fromUtf8("%1：%2").arg(fileName, file.errorString());
  }
  if (store.status() == QSettings::AccessError) return QString::fromUtf8("%1：无法读取").arg(fileName);
  if (store.status() == QSettings::FormatError) return QString::fromUtf8("%1：格式已损坏").arg(fileName);
  return QString();
}

SettingsWritten EditSettings(QSettings& store, const std::function<bool(QSettings&)>& change) {
  SettingsWritten written;
  const QString fileName = store.fileName();
  std::optional<QLockFile> lock;
  if (store.format() == QSettings::IniFormat && !fileName.isEmpty()) {
    MakeFolderFor(fileName);
    lock.emplace(fileName + ".writer");
    lock->setStaleLockTime(kStaleLockMs);
    if (!lock->tryLock(kLockWaitMs)) {
      written.reason = QString::fromUtf8("%1：另一个程序正在修改设置，请稍后再试").arg(fileName);
      return written;
    }
  }
  // Owner-only before anything is written into it, a password included.
  MakePrivate(store, written);
  // The file as the last writer left it (and what was set on `store` before,
  // written over it key by key): what this change does not touch stays.
  store.sync();
  if (QString error = SettingsReadError(store); !error.isEmpty()) {
    written.reason = QString::fromUtf8("%1；设置未作改动").arg(error);
    return written;
  }
  if (!change(store)) {
    written.ok = true;
    return written;
  }
  MakePrivate(store, written);
  store.sync();
  written.ok = store.status() == QSettings::NoError;
  if (!written.ok) written.reason = QString::fromUtf8("%1：无法写入").arg(fileName);
  return written;
}

SettingsWritten SyncSettings(QSettings& store) {
  return EditSettings(store, [](QSettings&) { return true; });
}

bool NarrowingUntold(const QSettings& store) { return store.value(kNarrowed).toBool(); }

void NarrowingTold(QSettings& store) {
  store.remove(kNarrowed);
  SyncSettings(store);
}

}  // namespace vidlark

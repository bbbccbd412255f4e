#include "settings/save_location.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "job/save_folders.h"
#include "util/qt_text.h"

namespace vidlark {
namespace {

std::filesystem::path ToPath(const QString& folder) { return QStringToPath(QDir::toNativeSeparators(folder)); }

// The same folder, however it is spelt (a link such as /bin to /usr/bin included).
bool SameFolder(const QString& a, const QString& b) {
  QString first = QFileInfo(a).canonicalFilePath();
  return !first.isEmpty() && first == QFileInfo(b).canonicalFilePath();
}

}  // namespace

bool CanWriteIn(const QString& folder) { return !TryWriteIn(ToPath(folder)); }

bool IsPortableCopy(const QString& programFolder, const QString& installedFolder) {
  return !SameFolder(programFolder, installedFolder) && CanWriteIn(programFolder);
}

std::filesystem::path ChooseRunDirectory(const QString& programFolder, const QString& installedFolder) {
  if (IsPortableCopy(programFolder, installedFolder)) return ToPath(programFolder);
  QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
  if (videos.isEmpty()) return ToPath(programFolder);  // nowhere better: the job says it cannot write there
  QDir().mkpath(videos);
  return ToPath(videos);
}

}  // namespace vidlark

/*
 * Picks the folder a run saves under: the program's folder when a probe file can be created there,
 * otherwise the platform's Movies location, created if missing.
 */
#include "app/save_location.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "util/qt_text.h"

namespace vidlark::app {
namespace {

std::filesystem::path ToPath(const QString& folder) { return QStringToPath(QDir::toNativeSeparators(folder)); }

}  // namespace

bool CanWriteIn(const QString& folder) {
  if (!QDir(folder).exists()) return false;
  // The probe gets a unique name and is removed when it goes out of scope.
  QTemporaryFile probe(folder + "/.vidlark-write-check-XXXXXX");
  return probe.open();
}

std::filesystem::path ChooseRunDirectory(const QString& programFolder) {
  if (CanWriteIn(programFolder)) return ToPath(programFolder);
  QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
  if (videos.isEmpty()) return ToPath(programFolder);  // nowhere better: files fail one by one, as they would
  QDir().mkpath(videos);
  return ToPath(videos);
}

}  // namespace vidlark::app

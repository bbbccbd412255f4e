#include "settings/app_settings.h"

#include <QDir>
#include <QSettings>
#include <cmath>

#include "settings/save_location.h"
#include "util/qt_text.h"

namespace vidlark {
namespace {

constexpr const char* kSaveFolder = "downloads/saveFolder";
constexpr const char* kParallel = "downloads/parallel";
constexpr const char* kRateLimit = "downloads/rateLimitKiB";
constexpr const char* kPageGap = "downloads/pageGapSeconds";
constexpr const char* kProxyKind = "proxy/kind";
constexpr const char* kProxyUrl = "proxy/url";
constexpr const char* kWriteNfo = "sidecars/writeNfo";

// A whole number from `low` to `high`, else `fallback`.
int IntIn(const QSettings& store, const char* key, int low, int high, int fallback) {
  bool number = false;
  const int value = store.value(key).toString().trimmed().toInt(&number);
  return number && value >= low && value <= high ? value : fallback;
}

}  // namespace

AppSettings ReadAppSettings(QSettings& store) {
  AppSettings settings;
  // An absolute folder only: a relative one would move with the working folder.
  const QString folder = store.value(kSaveFolder).toString();
  if (!folder.isEmpty() && QDir::isAbsolutePath(folder))
    settings.saveFolder = QStringToPath(QDir::toNativeSeparators(folder));
  settings.parallelDownloads = IntIn(store, kParallel, 1, AppSettings::kMaxParallel, settings.parallelDownloads);
  settings.rateLimitKiB = IntIn(store, kRateLimit, 0, AppSettings::kMaxRateKiB, 0);
  bool number = false;
  const double gap = store.value(kPageGap).toString().trimmed().toDouble(&number);
  if (number && gap >= 0 && gap <= AppSettings::kMaxPageGapSeconds) settings.pageGapSeconds = gap;
  const QString kind = store.value(kProxyKind).toString();
  if (kind == "none") {
    settings.proxy.kind = ProxyChoice::Kind::None;
  } else if (kind == "url") {
    // Checked as vidlark-cli checks --proxy; one that fails is the system's.
    if (std::optional<std::string> url = CheckedProxyUrl(store.value(kProxyUrl).toString().toStdString())) {
      settings.proxy = {ProxyChoice::Kind::Url, *url};
    }
  }
  settings.writeNfo = store.value(kWriteNfo).toString() == "true";
  return settings;
}

void WriteAppSettings(QSettings& store, const AppSettings& settings) {
  store.setValue(kSaveFolder, settings.saveFolder.empty() ? QString() : PathToQString(settings.saveFolder));
  store.setValue(kParallel, settings.parallelDownloads);
  store.setValue(kRateLimit, settings.rateLimitKiB);
  store.setValue(kPageGap, settings.pageGapSeconds);
  const char* kind = settings.proxy.kind == ProxyChoice::Kind::None  ? "none"
                     : settings.proxy.kind == ProxyChoice::Kind::Url ? "url"
                                                                     : "system";
  store.setValue(kProxyKind, kind);
  // Kept as the user typed it, password and all: the file is the user's own.
  store.setValue(kProxyUrl, QString::fromStdString(settings.proxy.kind == ProxyChoice::Kind::Url ? settings.proxy.url
                                                                                                 : std::string()));
  store.setValue(kWriteNfo, settings.writeNfo);
  store.sync();
}

void ApplyToJob(const AppSettings& settings, const std::filesystem::path& defaultFolder, JobSettings& job) {
  job.runDirectory = settings.RunDirectory(defaultFolder);
  job.parallelDownloads = settings.parallelDownloads;
  job.rateLimit = static_cast<std::uint64_t>(settings.rateLimitKiB) * 1024;
  job.pageGap = std::chrono::milliseconds(std::llround(settings.pageGapSeconds * 1000));
  job.writeNfo = settings.writeNfo;
}

std::unique_ptr<QSettings> OpenSettingsStore(const QString& programFolder, const QString& installedFolder) {
  if (IsPortableCopy(programFolder, installedFolder)) {
    return std::make_unique<QSettings>(QDir(programFolder).filePath("vidlark.ini"), QSettings::IniFormat);
  }
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "vidlark", "vidlark");
}

}  // namespace vidlark

#include "settings/app_settings.h"

#include <QDir>
#include <QSettings>
#include <cmath>

#include "settings/proxy_password.h"
#include "settings/save_location.h"
#include "settings/secret_store.h"
#include "settings/settings_file.h"
#include "util/qt_text.h"

namespace vidlark {
namespace {

constexpr const char* kSaveFolder = "downloads/saveFolder";
constexpr const char* kParallel = "downloads/parallel";
constexpr const char* kRateLimit = "downloads/rateLimitKiB";
constexpr const char* kPageGap = "downloads/pageGapSeconds";
constexpr const char* kProxyKind = "proxy/kind";
constexpr const char* kProxyUrl = kProxyUrlKey;
// Where the proxy URL's password is: "keyring", "file" (in the URL), or none.
constexpr const char* kProxyPassword = "proxy/password";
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

SettingsWritten WriteAppSettings(QSettings& store, const AppSettings& settings) {
  // The keyring first: its answer is awaited with the event loop running, in
  // which QSettings would write out values already set, before SyncSettings
  // could make the new file owner-only.
  const std::string keyringUrl =
      ProxyPasswordInKeyring(store) ? store.value(kProxyUrl).toString().toStdString() : std::string();
  std::string url = settings.proxy.kind == ProxyChoice::Kind::Url ? settings.proxy.url : std::string();
  QString place;
  if (const std::string password = ProxyPassword(url); !password.empty()) {
    const std::string bare = ProxyUrlWithoutPassword(url);
    if (WriteSecret(ProxySecretKey(bare), QString::fromStdString(password)) == SecretOutcome::Done) {
      url = bare;
      place = "keyring";
    } else {
      place = "file";  // no keyring answered: the file keeps it, owner-only
    }
  } else if (!url.empty() && url == keyringUrl) {
    place = "keyring";  // the keyring's password was not at hand: it stays there
  }
  // A password of another URL does not outlive it.
  if (!keyringUrl.empty() && (place != "keyring" || url != keyringUrl)) RemoveSecret(ProxySecretKey(keyringUrl));

  store.setValue(kSaveFolder, settings.saveFolder.empty() ? QString() : PathToQString(settings.saveFolder));
  store.setValue(kParallel, settings.parallelDownloads);
  store.setValue(kRateLimit, settings.rateLimitKiB);
  store.setValue(kPageGap, settings.pageGapSeconds);
  const char* kind = settings.proxy.kind == ProxyChoice::Kind::None  ? "none"
                     : settings.proxy.kind == ProxyChoice::Kind::Url ? "url"
                                                                     : "system";
  store.setValue(kProxyKind, kind);
  store.setValue(kProxyUrl, QString::fromStdString(url));
  if (place.isEmpty()) {
    store.remove(kProxyPassword);
  } else {
    store.setValue(kProxyPassword, place);
  }
  store.setValue(kWriteNfo, settings.writeNfo);
  return SyncSettings(store);
}

bool ProxyPasswordInKeyring(const QSettings& store) {
  return store.value(kProxyKind).toString() == "url" && store.value(kProxyPassword).toString() == "keyring";
}

bool FillProxyPassword(const QSettings& store, AppSettings& settings) {
  if (!ProxyPasswordInKeyring(store) || settings.proxy.kind != ProxyChoice::Kind::Url) return true;
  if (!ProxyPassword(settings.proxy.url).empty()) return true;
  QString password;
  if (ReadSecret(ProxySecretKey(settings.proxy.url), password) != SecretOutcome::Done) return false;
  settings.proxy.url = ProxyUrlWithPassword(settings.proxy.url, password.toStdString());
  return true;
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

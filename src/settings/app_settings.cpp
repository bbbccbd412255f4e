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
    // Kept as written even when it fails the check: a job then refuses to run
    // (see JobFromWindowSettings), rather than go without the proxy.
    settings.proxy = {ProxyChoice::Kind::Url, store.value(kProxyUrl).toString().toStdString()};
  }
  settings.writeNfo = store.value(kWriteNfo).toString() == "true";
  return settings;
}

namespace {

// The file's values, with the proxy URL `url` and where its password is (`place`).
SettingsWritten WriteValues(QSettings& store, const AppSettings& settings, const std::string& url,
                            const QString& place) {
  return EditSettings(store, [&](QSettings& fresh) {
    fresh.setValue(kSaveFolder, settings.saveFolder.empty() ? QString() : PathToQString(settings.saveFolder));
    fresh.setValue(kParallel, settings.parallelDownloads);
    fresh.setValue(kRateLimit, settings.rateLimitKiB);
    fresh.setValue(kPageGap, settings.pageGapSeconds);
    const char* kind = settings.proxy.kind == ProxyChoice::Kind::None  ? "none"
                       : settings.proxy.kind == ProxyChoice::Kind::Url ? "url"
                                                                       : "system";
    fresh.setValue(kProxyKind, kind);
    fresh.setValue(kProxyUrl, QString::fromStdString(url));
    if (place.isEmpty()) {
      fresh.remove(kProxyPassword);
    } else {
      fresh.setValue(kProxyPassword, place);
    }
    fresh.setValue(kWriteNfo, settings.writeNfo);
    return true;
  });
}

// What writing `settings` asks of the keyring, decided before it is asked.
struct PasswordPlan {
  std::string url;         // the proxy URL as chosen, password and all
  std::string password;    // to put into the keyring; empty: none
  std::string keyringUrl;  // the URL whose password the keyring holds now; empty: none
};

PasswordPlan PlanFor(const QSettings& store, const AppSettings& settings) {
  PasswordPlan plan;
  plan.keyringUrl = ProxyPasswordInKeyring(store) ? store.value(kProxyUrl).toString().toStdString() : std::string();
  plan.url = settings.proxy.kind == ProxyChoice::Kind::Url ? settings.proxy.url : std::string();
  plan.password = ProxyPassword(plan.url);
  return plan;
}

// Once the keyring has answered (`stored`: it keeps the password now): the
// file's URL and place, and the old URL's password gone unless it is still wanted.
SettingsWritten Finish(QSettings& store, const AppSettings& settings, const PasswordPlan& plan, bool stored,
                       const std::function<void(const QString&)>& removeSecret) {
  std::string url = plan.url;
  QString place;
  if (!plan.password.empty()) {
    if (stored) url = ProxyUrlWithoutPassword(url);
    place = stored ? "keyring" : "file";  // no keyring answered: the file keeps it, owner-only
  } else if (!url.empty() && url == plan.keyringUrl) {
    place = "keyring";  // the keyring's password was not at hand: it stays there
  }
  // A password of another URL does not outlive it.
  if (!plan.keyringUrl.empty() && (place != "keyring" || url != plan.keyringUrl)) {
    removeSecret(ProxySecretKey(plan.keyringUrl));
  }
  return WriteValues(store, settings, url, place);
}

}  // namespace

SettingsWritten WriteAppSettings(QSettings& store, const AppSettings& settings) {
  const PasswordPlan plan = PlanFor(store, settings);
  const bool stored =
      !plan.password.empty() && WriteSecret(ProxySecretKey(ProxyUrlWithoutPassword(plan.url)),
                                            QString::fromStdString(plan.password)) == SecretOutcome::Done;
  return Finish(store, settings, plan, stored, [](const QString& key) { RemoveSecret(key); });
}

void WriteAppSettingsLater(QSettings& store, const AppSettings& settings, QObject* context,
                           std::function<void(const SettingsWritten&)> done) {
  const PasswordPlan plan = PlanFor(store, settings);
  auto finish = [&store, settings, plan, context, done = std::move(done)](bool stored) {
    done(Finish(store, settings, plan, stored, [context](const QString& key) {
      RemoveSecretLater(key, context, [](SecretOutcome, const QString&) {});
    }));
  };
  if (plan.password.empty()) {
    finish(false);
    return;
  }
  WriteSecretLater(
      ProxySecretKey(ProxyUrlWithoutPassword(plan.url)), QString::fromStdString(plan.password), context,
      [finish = std::move(finish)](SecretOutcome outcome, const QString&) { finish(outcome == SecretOutcome::Done); });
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

void FillProxyPasswordLater(const QSettings& store, AppSettings settings, QObject* context,
                            std::function<void(const AppSettings&, bool)> done) {
  if (!ProxyPasswordInKeyring(store) || settings.proxy.kind != ProxyChoice::Kind::Url ||
      !ProxyPassword(settings.proxy.url).empty()) {
    done(settings, true);
    return;
  }
  ReadSecretLater(ProxySecretKey(settings.proxy.url), context,
                  [settings, done = std::move(done)](SecretOutcome outcome, const QString& password) mutable {
                    if (outcome != SecretOutcome::Done) return done(settings, false);
                    settings.proxy.url = ProxyUrlWithPassword(settings.proxy.url, password.toStdString());
                    done(settings, true);
                  });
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

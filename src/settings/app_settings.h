// The window's settings: where videos go, how many downloads at once, the
// bandwidth cap, the gap between page requests, the proxy and the sidecars.
// Kept with QSettings: in the user's configuration folder, or in vidlark.ini
// beside a portable copy. A value that cannot be read is its default.
#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "job/download_worker.h"
#include "net/proxy.h"
#include "settings/settings_file.h"

class QObject;
class QSettings;

namespace vidlark {

// The settings file's key of the proxy URL (which may hold its password).
inline constexpr const char* kProxyUrlKey = "proxy/url";

struct AppSettings {
  static constexpr int kMaxParallel = 16;
  static constexpr int kMaxRateKiB = 1 << 20;  // 1 GiB/s
  static constexpr double kMaxPageGapSeconds = 3600;

  // The folder in which "视频保存" lies; empty: the program's own rule
  // (beside a portable copy, else the user's Videos folder).
  std::filesystem::path saveFolder;
  int parallelDownloads = 3;
  int rateLimitKiB = 0;       // 0: no cap
  double pageGapSeconds = 0;  // 0: no gap
  // System: the desktop's (or the environment's); None; Url: `proxy.url`.
  ProxyChoice proxy;
  bool writeNfo = false;

  // The folder in which "视频保存" lies: the chosen one, else `defaultFolder`.
  std::filesystem::path RunDirectory(const std::filesystem::path& defaultFolder) const {
    return saveFolder.empty() ? defaultFolder : saveFolder;
  }

  bool operator==(const AppSettings&) const = default;
};

// A proxy password kept in the desktop's keyring is not in `proxy.url`: see
// ProxyPasswordInKeyring and FillProxyPassword.
AppSettings ReadAppSettings(QSettings& store);
// A proxy password goes into the desktop's keyring; where none answers, into
// the file, which is then owner-only (see SyncSettings).
SettingsWritten WriteAppSettings(QSettings& store, const AppSettings& settings);
// The same without waiting for the keyring: `done` runs on `context`'s thread
// once the file is written (unless `context` is gone by then).
void WriteAppSettingsLater(QSettings& store, const AppSettings& settings, QObject* context,
                           std::function<void(const SettingsWritten&)> done);

// Whether the file's proxy URL has its password in the keyring.
bool ProxyPasswordInKeyring(const QSettings& store);
// Puts the keyring's password into `settings.proxy.url` where the file says
// it is there; false when the keyring did not give it.
bool FillProxyPassword(const QSettings& store, AppSettings& settings);
// The same without waiting: `done` gets the settings, and whether the keyring
// gave the password, on `context`'s thread.
void FillProxyPasswordLater(const QSettings& store, AppSettings settings, QObject* context,
                            std::function<void(const AppSettings&, bool)> done);

// What a job of the window takes from the settings: the folder (or
// `defaultFolder`), downloads at once, the cap, the gap and the sidecars.
void ApplyToJob(const AppSettings& settings, const std::filesystem::path& defaultFolder, JobSettings& job);

// Where the window keeps its settings: vidlark.ini beside a portable copy
// (one that runs from a writable folder that is not `installedFolder`), else
// vidlark.ini in the user's configuration folder (~/.config/vidlark).
std::unique_ptr<QSettings> OpenSettingsStore(const QString& programFolder, const QString& installedFolder);

}  // namespace vidlark

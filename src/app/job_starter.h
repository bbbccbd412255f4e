// How the window's jobs get their settings: the window's settings as they
// stand at the press, turned into a job's by the rule vidlark-cli's
// unattended runs follow too (JobFromWindowSettings), with the proxy's
// password from the desktop's keyring. The keyring is asked without waiting:
// the job starts when it answers, unless the window closed meanwhile.
#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <string>

#include "job/download_worker.h"
#include "net/proxy.h"
#include "settings/app_settings.h"

class QSettings;

namespace vidlark::app {

struct WindowSettings {
  Text serviceUrl;
  // The folder in which "视频保存" lies: the program's own when it can be
  // written, else the user's Videos folder.
  std::filesystem::path runDirectory;
  // Where the window keeps its settings and what it remembers between runs
  // (the user IDs that started a job); none: they last as long as the window.
  QSettings* store = nullptr;
  // The system's timer runs the installed vidlark-cli, which reads the user's
  // settings file: false for a portable copy, whose file is another.
  bool systemTimerReadsStore = true;
};

class JobStarter : public QObject {
  Q_OBJECT

 public:
  // `systemProxy`: "使用系统代理", as the program chose it at its start.
  JobStarter(const WindowSettings& settings, const ProxyChoice& systemProxy, QObject* parent);

  const WindowSettings& Window() const { return settings_; }
  // The settings as they stand: those stored, or the window's own without a store.
  AppSettings Current() const;
  // The folder in which "视频保存" lies, as the next job would save.
  std::filesystem::path RunDirectoryNow() const;

  // The job of `userId`: `start` gets its settings once the keyring has
  // answered (the process's proxy set for it), or `refused` why none can run
  // (a proxy that cannot be used). Neither runs once `Stop()` was called.
  void Prepare(const Text& userId, std::function<void(JobSettings)> start, std::function<void(QString)> refused);
  // The settings with the proxy's password, for the settings dialog.
  void CurrentWithPassword(std::function<void(const AppSettings&)> ready);
  // Keeps `values` (the keyring first, then the file); `done` learns how it went.
  void Write(const AppSettings& values, std::function<void(const SettingsWritten&)> done);
  // The window closes: nothing prepared starts any more.
  void Stop() { stopped_ = true; }

 private:
  const WindowSettings settings_;
  const ProxyChoice systemProxy_;
  AppSettings withoutStore_;
  // The last proxy URL with the keyring's password in it: asked once, then kept.
  std::string keyringProxyUrl_;
  bool stopped_ = false;
};

}  // namespace vidlark::app

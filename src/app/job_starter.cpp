/*
 * Turns the window's current settings into a job's, first putting the proxy password from the
 * keyring into the proxy URL when the password is kept there. Current reads the store on each
 * call, or without a store uses the values last passed to Write. CurrentWithPassword asks the
 * keyring once and then reuses the URL it returned. Prepare builds the job from that result and
 * passes it to start, or the error to refused.
 */
#include "app/job_starter.h"

#include <QSettings>

#include "settings/proxy_password.h"
#include "settings/window_job.h"

namespace vidlark::app {

JobStarter::JobStarter(const WindowSettings& settings, const ProxyChoice& systemProxy, QObject* parent)
    : QObject(parent), settings_(settings), systemProxy_(systemProxy) {}

AppSettings JobStarter::Current() const {
  return settings_.store != nullptr ? ReadAppSettings(*settings_.store) : withoutStore_;
}

std::filesystem::path JobStarter::RunDirectoryNow() const { return Current().RunDirectory(settings_.runDirectory); }

void JobStarter::CurrentWithPassword(std::function<void(const AppSettings&)> ready) {
  AppSettings settings = Current();
  if (settings_.store == nullptr || !ProxyPasswordInKeyring(*settings_.store)) return ready(settings);
  // The cached URL is reused only while it equals the stored URL once its password is removed, so
  // a proxy changed since the keyring answered makes it ask again.
  if (!keyringProxyUrl_.empty() && ProxyUrlWithoutPassword(keyringProxyUrl_) == settings.proxy.url) {
    settings.proxy.url = keyringProxyUrl_;
    return ready(settings);
  }
  FillProxyPasswordLater(*settings_.store, settings, this,
                         [this, ready = std::move(ready)](const AppSettings& filled, bool found) {
                           if (found) keyringProxyUrl_ = filled.proxy.url;
                           ready(filled);
                         });
}

void JobStarter::Prepare(const Text& userId, std::function<void(JobSettings)> start,
                         std::function<void(QString)> refused) {
  CurrentWithPassword(
      [this, userId, start = std::move(start), refused = std::move(refused)](const AppSettings& chosen) {
        // Checked when the answer arrives rather than when it was asked for, because the keyring
        // may answer after the window has closed.
        if (stopped_) return;
        WindowJob made = JobFromWindowSettings(chosen, settings_.runDirectory, systemProxy_);
        if (!made.error.isEmpty()) return refused(made.error);
        made.job.serviceUrl = settings_.serviceUrl;
        made.job.userId = userId;
        // Without a settings file the proxy stays as the program chose it at its start.
        if (settings_.store != nullptr) SetProxyChoice(made.proxy);
        start(std::move(made.job));
      });
}

void JobStarter::Write(const AppSettings& values, std::function<void(const SettingsWritten&)> done) {
  withoutStore_ = values;
  if (settings_.store == nullptr) {
    SettingsWritten kept;
    kept.ok = true;
    return done(kept);
  }
  WriteAppSettingsLater(*settings_.store, values, this,
                        [this, values, done = std::move(done)](const SettingsWritten& w) {
                          // Caches the URL just written, so the next CurrentWithPassword can reuse
                          // it without asking the keyring while the stored URL stays the same.
                          if (ProxyPasswordInKeyring(*settings_.store)) keyringProxyUrl_ = values.proxy.url;
                          done(w);
                        });
}

}  // namespace vidlark::app

// The window's settings as a job takes them, by one rule for the window and
// for vidlark-cli's unattended runs (--check-followed, --window-folder): the
// folder, downloads at once, the cap, the gap, the sidecars and the proxy.
// A proxy the settings name but that cannot be used stops the job: its
// requests never go straight to the service instead.
#pragma once

#include <QString>
#include <filesystem>

#include "job/download_worker.h"
#include "net/proxy.h"
#include "settings/app_settings.h"

namespace vidlark {

struct WindowJob {
  JobSettings job;    // runDirectory, parallelDownloads, rateLimit, pageGap, writeNfo
  ProxyChoice proxy;  // what every request of the job goes through
  QString error;      // why no job can run with these settings; empty when one can
};

// `defaultFolder`: where "视频保存" lies when the settings choose no folder.
// `systemProxy`: what this front-end takes "the system's proxy" to be.
WindowJob JobFromWindowSettings(const AppSettings& settings, const std::filesystem::path& defaultFolder,
                                const ProxyChoice& systemProxy);

}  // namespace vidlark

#include "settings/window_job.h"

#include "settings/proxy_password.h"

namespace vidlark {

WindowJob JobFromWindowSettings(const AppSettings& settings, const std::filesystem::path& defaultFolder,
                                const ProxyChoice& systemProxy) {
  WindowJob made;
  ApplyToJob(settings, defaultFolder, made.job);
  switch (settings.proxy.kind) {
    case ProxyChoice::Kind::System: made.proxy = systemProxy; break;
    case ProxyChoice::Kind::None: made.proxy = settings.proxy; break;
    case ProxyChoice::Kind::Url:
      made.proxy = settings.proxy;
      if (!CheckedProxyUrl(settings.proxy.url)) {
        // Shown without its password: the reason may reach a log or a notice.
        made.error = QString::fromUtf8("设置中的代理地址无法使用：%1（请在“设置…”中改正）")
                         .arg(QString::fromStdString(ProxyUrlWithoutPassword(settings.proxy.url)));
      }
      break;
  }
  return made;
}

}  // namespace vidlark

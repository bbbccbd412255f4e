/*
 * Holds the process-wide proxy choice behind a mutex, each read returning a copy, and checks what
 * the environment and the front-ends name as a proxy.
 */
#include "net/proxy.h"

#include <QUrl>
#include <cstdlib>
#include <mutex>

namespace vidlark {
namespace {

std::mutex choiceMutex;
ProxyChoice choice;

}  // namespace

void SetProxyChoice(const ProxyChoice& chosen) {
  std::lock_guard lock(choiceMutex);
  choice = chosen;
}

ProxyChoice CurrentProxyChoice() {
  std::lock_guard lock(choiceMutex);
  return choice;
}

bool EnvironmentNamesAProxy() {
  // The names libcurl reads (it takes HTTP_PROXY only in lower case).
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    const char* value = std::getenv(name);
    // A variable set to the empty string does not count.
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

std::optional<std::string> CheckedProxyUrl(std::string_view url) {
  QUrl parsed(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
  static const QStringList schemes = {"http", "https", "socks4", "socks4a", "socks5", "socks5h"};
  // port() is -1 when the URL gives none, so only an explicit port 0 is refused here.
  if (!parsed.isValid() || !schemes.contains(parsed.scheme()) || parsed.host().isEmpty() || parsed.port() == 0) {
    return std::nullopt;
  }
  if (!parsed.path().isEmpty() && parsed.path() != "/") return std::nullopt;
  return std::string(url);
}

}  // namespace vidlark

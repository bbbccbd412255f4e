/*
 * Turns the first usable proxy that Qt reports for the service's URL into a URL string for
 * ProxyChoice, or gives the default choice.
 */
#include "app/desktop_proxy.h"

#include <QNetworkProxyFactory>
#include <QUrl>

namespace vidlark::app {

ProxyChoice DesktopProxyChoice(const QString& serviceUrl) {
  // libcurl reads the environment by itself, no_proxy included.
  if (EnvironmentNamesAProxy()) return {};
  const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(QUrl(serviceUrl)));
  for (const QNetworkProxy& proxy : proxies) {
    QString scheme;
    if (proxy.type() == QNetworkProxy::HttpProxy) scheme = "http";
    // socks5h rather than socks5, so that host names are resolved by the proxy.
    if (proxy.type() == QNetworkProxy::Socks5Proxy) scheme = "socks5h";
    // Other proxy types and entries with no host are skipped; an empty list, or one with nothing
    // usable, falls through to the default choice.
    if (scheme.isEmpty() || proxy.hostName().isEmpty()) continue;
    QUrl url;
    url.setScheme(scheme);
    url.setHost(proxy.hostName());
    url.setPort(proxy.port());
    url.setUserName(proxy.user());
    url.setPassword(proxy.password());
    return {ProxyChoice::Kind::Url, url.toString(QUrl::FullyEncoded).toStdString()};
  }
  return {};
}

}  // namespace vidlark::app

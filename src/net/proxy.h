// Which proxy the program's requests go through. By default the system's, as
// the curl tool takes it: the variables http_proxy, https_proxy, all_proxy
// (socks5:// and socks5h:// too) and no_proxy. A front-end may choose once at
// start: no proxy at all, or a proxy of the user's (vidlark-cli --proxy), or
// the desktop's configuration where the environment names none.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vidlark {

struct ProxyChoice {
  enum class Kind {
    System,  // the environment's variables, read for every request
    None,    // straight to every host
    Url,     // every request through `url`
  };
  Kind kind = Kind::System;
  std::string url;  // with Url: scheme://[user:password@]host:port, the scheme http, https, socks4(a) or socks5(h)

  bool operator==(const ProxyChoice&) const = default;
};

// Process-wide; set before the first request. Every easy handle made after it follows it.
void SetProxyChoice(const ProxyChoice& choice);
ProxyChoice CurrentProxyChoice();

// Whether the environment names a proxy for requests (any of the variables above).
bool EnvironmentNamesAProxy();

// A proxy URL as the front-ends accept it; nullopt when it is none.
std::optional<std::string> CheckedProxyUrl(std::string_view url);

}  // namespace vidlark

// A proxy URL's password apart from the URL: the settings file keeps the URL
// without it when the desktop's secret service keeps the password.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vidlark {

// The password of scheme://user:password@host:port, as it stands in the URL
// (percent-encoded as typed); empty when the URL has none.
std::string ProxyPassword(std::string_view url);
// The URL without its password (the user name stays).
std::string ProxyUrlWithoutPassword(std::string_view url);
// `url` (without a password) with `password` after its user name; `url` as it
// is when it names no user.
std::string ProxyUrlWithPassword(std::string_view url, std::string_view password);
// The secret service's key for the password of `urlWithoutPassword`: another
// proxy or user never gets this one's password.
QString ProxySecretKey(std::string_view urlWithoutPassword);

}  // namespace vidlark

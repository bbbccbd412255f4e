#include "settings/proxy_password.h"

#include <algorithm>
#include <iterator>

namespace vidlark {
namespace {

// Where the user information of scheme://userinfo@host ends and its password
// begins, if it has one.
struct UserInfo {
  std::size_t colon = std::string_view::npos;  // before the password
  std::size_t at = std::string_view::npos;     // after the user information
};

UserInfo UserInfoOf(std::string_view url) {
  UserInfo info;
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return info;
  const std::size_t start = scheme + 3;
  const std::size_t end = std::min(url.find_first_of("/?#", start), url.size());
  // The last @ of the authority ends the user information; a password may hold none unencoded.
  const std::size_t at = url.substr(0, end).rfind('@');
  if (at == std::string_view::npos || at < start) return info;
  info.at = at;
  const std::size_t colon = url.substr(0, at).find(':', start);
  if (colon != std::string_view::npos) info.colon = colon;
  return info;
}

}  // namespace

std::string ProxyPassword(std::string_view url) {
  const UserInfo info = UserInfoOf(url);
  if (info.colon == std::string_view::npos) return {};
  return std::string(url.substr(info.colon + 1, info.at - info.colon - 1));
}

std::string ProxyUrlWithoutPassword(std::string_view url) {
  const UserInfo info = UserInfoOf(url);
  if (info.colon == std::string_view::npos) return std::string(url);
  return std::string(url.substr(0, info.colon)) + std::string(url.substr(info.at));
}

std::string ProxyUrlWithPassword(std::string_view url, std::string_view password) {
  const UserInfo info = UserInfoOf(url);
  if (info.at == std::string_view::npos || password.empty()) return std::string(url);
  const std::string bare = ProxyUrlWithoutPassword(url);
  const std::size_t at = UserInfoOf(bare).at;
  return bare.substr(0, at) + ":" + std::string(password) + bare.substr(at);
}

QString ProxySecretKey(std::string_view urlWithoutPassword) {
  return QStringLiteral("proxy ") + QString::fromUtf8(urlWithoutPassword.data(), std::ssize(urlWithoutPassword));
}

}  // namespace vidlark

/*
 * Turns a failed libcurl transfer into a NoAnswer. The result code picks the kind, and the error
 * buffer (or libcurl's generic text) gives the detail. The host comes from the message when
 * libcurl names one, else from the last URL asked for. When the named host differs from that
 * URL's, a refused or unreachable connection is blamed on the proxy instead.
 */
#include "net/no_answer.h"

#include <cerrno>
#include <memory>
#include <string_view>

namespace vidlark {
namespace {

#ifdef _WIN32
// The operating system's error number for a refused connection, compared with CURLINFO_OS_ERRNO
// below.
constexpr long kConnectionRefused = 10061;  // WSAECONNREFUSED
#else
constexpr long kConnectionRefused = ECONNREFUSED;
#endif

// "host:port" of the URL the transfer asked for last (after redirects).
std::string EffectiveHostAndPort(CURL* easy) {
  char* effective = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) != CURLE_OK || effective == nullptr) return {};
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, effective, 0) != CURLUE_OK) return {};
  char* host = nullptr;
  char* port = nullptr;
  std::string where;
  if (curl_url_get(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) where = host;
  if (curl_url_get(url.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) where += std::string(":") + port;
  curl_free(host);
  curl_free(port);
  return where;
}

// libcurl names the host it could not reach: "Failed to connect to HOST port
// N after ...", "Could not resolve host: HOST". Empty when it does not.
std::string HostNamedIn(std::string_view message) {
  for (std::string_view lead : {"Failed to connect to ", "Could not resolve host: ", "Could not resolve proxy: "}) {
    if (!message.starts_with(lead)) continue;
    std::string_view rest = message.substr(lead.size());
    // "Failed to connect to proxy.lan port 3128 after 21 ms" gives "proxy.lan:3128", while "Could
    // not resolve host: foo" gives "foo" alone.
    std::string_view host = rest.substr(0, rest.find(' '));
    rest.remove_prefix(host.size());
    if (rest.starts_with(" port ")) {
      rest.remove_prefix(6);
      return std::string(host) + ":" + std::string(rest.substr(0, rest.find(' ')));
    }
    return std::string(host);
  }
  return {};
}

NoAnswer::Kind KindOf(CURL* easy, CURLcode code, std::string_view message) {
  using Kind = NoAnswer::Kind;
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return Kind::HostNotFound;
    case CURLE_COULDNT_RESOLVE_PROXY: return Kind::ProxyNotFound;
    case CURLE_COULDNT_CONNECT: {
      long error = 0;
      // The operating system's error tells a refused port from any other cause; it stays 0 when
      // libcurl has none, which counts as unreachable.
      curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &error);
      return error == kConnectionRefused ? Kind::Refused : Kind::Unreachable;
    }
    case CURLE_PROXY: return Kind::ProxyFailed;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_CIPHER:
    case CURLE_USE_SSL_FAILED: return Kind::TlsFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return Kind::Certificate;
    case CURLE_OPERATION_TIMEDOUT: return Kind::TimedOut;
    case CURLE_RECV_ERROR:
      // An HTTP proxy that would not open the tunnel reports here.
      if (message.find("from proxy") != std::string_view::npos) return Kind::ProxyFailed;
      return Kind::Broken;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return Kind::Broken;
    case CURLE_FILESIZE_EXCEEDED: return Kind::TooLarge;
    default: return Kind::Other;
  }
}

}  // namespace

NoAnswer DescribeNoAnswer(CURL* easy, CURLcode code, const char* errorBuffer) {
  NoAnswer failure;
  if (code == CURLE_OK) return failure;
  // An empty or absent error buffer falls back to libcurl's generic text for the code.
  std::string_view message = errorBuffer != nullptr && errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
  failure.detail = std::string(message);
  failure.kind = KindOf(easy, code, message);
  const std::string target = EffectiveHostAndPort(easy);
  std::string named = HostNamedIn(message);
  failure.where = named.empty() ? target : named;
  // Connected through a proxy, libcurl names the proxy: the server was never reached.
  const bool namedOther =
      !named.empty() && !target.empty() && named != target && named != target.substr(0, target.rfind(':'));
  if (namedOther && (failure.kind == NoAnswer::Kind::Refused || failure.kind == NoAnswer::Kind::Unreachable)) {
    failure.kind = NoAnswer::Kind::ProxyFailed;
  }
  return failure;
}

}  // namespace vidlark

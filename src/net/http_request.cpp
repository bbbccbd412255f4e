/*
 * Implements the synchronous HTTP request object over libcurl. Settings holds the connection
 * setup, which outlives Open; Open clears the per-request part, checks the method and turns the
 * URL into its wire form; SetRequestHeader adds header lines. Send builds a fresh easy handle from
 * Settings, collects the body and header lines through callbacks into a local Response, and runs
 * it with PerformTransfer. The members are filled only after a successful transfer. Calls go
 * Create, setters, Open, headers, Send, then the readers.
 */
#include "net/http_request.h"

#include <curl/curl.h>

#include <atomic>

#include "net/curl_transfer.h"
#include "util/code_page.h"
#include "util/run_control.h"

namespace vidlark {
namespace {

// Test switch read by Create; while it is set, every Create returns nullptr.
std::atomic<bool> creationFails{false};

// Without SetTimeouts the object keeps its own limits.
constexpr std::chrono::milliseconds kDefaultConnectTimeout{60000};
// Also becomes the bound on the whole transfer in Send, so by default an answer must arrive within
// 30 s of running time.
constexpr std::chrono::milliseconds kDefaultStallTimeout{30000};

struct Response {
  ByteBuffer body;
  Text headers;
  bool failed = false;  // too large, or out of memory
};

// Callbacks run inside libcurl's C frames: nothing may unwind through them,
// so a failure ends the transfer instead.
size_t CollectBody(char* data, size_t size, size_t count, void* user) noexcept try {
  // Returning fewer bytes than given makes libcurl end the transfer with a write error; Send then
  // reports TooLarge.
  auto* response = static_cast<Response*>(user);
  size_t bytes = size * count;
  // The cap is 64 MiB in total across all calls, not per call.
  if (response->body.size() + bytes > HttpRequest::kMaxBodyBytes) {
    response->failed = true;
    return 0;
  }
  response->body.insert(response->body.end(), data, data + bytes);
  return bytes;
} catch (...) {
  static_cast<Response*>(user)->failed = true;
  return 0;
}

size_t CollectHeader(char* data, size_t size, size_t count, void* user) noexcept try {
  auto* response = static_cast<Response*>(user);
  // Each call carries one line with its line break, status lines included.
  AddResponseHeaderLine(response->headers, std::string_view(data, size * count));
  return size * count;
} catch (...) {
  static_cast<Response*>(user)->failed = true;
  return 0;
}

// A CR or LF in a method or header would start a new request line, so such text is refused.
bool HasLineBreak(const Text& text) { return text.find_first_of("\r\n") != Text::npos; }

}  // namespace

// Connection settings persist across Open calls; only the fields below the per-request mark are
// reset.
struct HttpRequest::Settings {
  std::chrono::milliseconds connectTimeout = kDefaultConnectTimeout;
  std::chrono::milliseconds stallTimeout = kDefaultStallTimeout;
  std::string proxy;
  std::string proxyUser;
  std::string proxyPassword;
  std::string serverUser;
  std::string serverPassword;
  std::string extraAuthority;
  // Per request, reset by Open.
  std::string method;
  std::string url;
  bool followRedirects = true;
  std::vector<std::string> headers;
  bool hasContentType = false;
  bool hasAccept = false;
  bool hasCookie = false;
};

// The constructor is private, so the object is made with new. Every member dereferences settings_,
// which only Create sets.
std::shared_ptr<HttpRequest> HttpRequest::Create() {
  if (creationFails.load()) return nullptr;
  std::shared_ptr<HttpRequest> request(new HttpRequest());
  request->settings_ = std::make_unique<Settings>();
  return request;
}

void HttpRequest::SetCreationFailsForTesting(bool fails) { creationFails.store(fails); }

HttpRequest::~HttpRequest() = default;

bool HttpRequest::SetTimeouts(std::int32_t resolve, std::int32_t connect, std::int32_t send, std::int32_t receive) {
  // A negative value fails before anything changes.
  if (resolve < 0 || connect < 0 || send < 0 || receive < 0) return false;
  // Resolving and connecting are one phase to libcurl; sending and receiving
  // are both "no progress for this long". Zero means no limit.
  auto limit = [](std::int32_t ms) { return std::chrono::milliseconds(ms == 0 ? 0x7FFFFFFF : ms); };
  // Example: SetTimeouts(0, 60000, 30000, 30000) gives a connect bound of 0x7FFFFFFF + 60000 ms
  // and a stall bound of 30000 ms.
  settings_->connectTimeout = limit(resolve) + limit(connect);
  settings_->stallTimeout = std::max(limit(send), limit(receive));
  return true;
}

bool HttpRequest::SetProxy(int setting, const Text& server) {
  // Settings 0 and 1 succeed and clear any named proxy, leaving NewEasyHandle's proxy choice in
  // force; any other number clears it too but fails.
  if (setting != kProxyNamedServer) {
    settings_->proxy.clear();
    return setting == 0 || setting == 1;
  }
  settings_->proxy = GbkToUtf8(server);
  return true;
}

bool HttpRequest::SetCredentials(const Text& user, const Text& password, int target) {
  if (target == kCredentialsForProxy) {
    settings_->proxyUser = GbkToUtf8(user);
    settings_->proxyPassword = GbkToUtf8(password);
    return true;
  }
  if (target == kCredentialsForServer) {
    settings_->serverUser = GbkToUtf8(user);
    settings_->serverPassword = GbkToUtf8(password);
    return true;
  }
  return false;
}

// Resetting comes first, so a refused Open still drops the earlier request's headers and response
// and leaves opened_ false.
bool HttpRequest::Open(const Text& method, const Text& url, bool asynchronous) {
  opened_ = false;
  ClearResponse();
  settings_->headers.clear();
  settings_->hasAccept = false;
  settings_->hasContentType = false;
  settings_->hasCookie = false;
  settings_->followRedirects = true;
  // The method is sent as the request's verb, so it must be one token.
  if (asynchronous || method.empty() || HasLineBreak(method) || method.find(' ') != Text::npos) return false;
  std::string wire = WireUrl(url);
  if (wire.empty()) return false;
  settings_->method = method;
  settings_->url = wire;
  opened_ = true;
  return true;
}

bool HttpRequest::SetOption(int option, std::int32_t value) {
  if (option == kOptionEnableRedirects) {
    settings_->followRedirects = value != 0;
    return true;
  }
  // Any other option number fails.
  return option == kOptionSslErrorIgnoreFlags;
}

bool HttpRequest::SetRequestHeader(const Text& name, const Text& value) {
  // A name holding ':' would split into a different header name and value.
  if (!opened_ || name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != Text::npos) {
    return false;
  }
  // "Name;" is libcurl's way of sending a header with an empty value.
  settings_->headers.push_back(value.empty() ? name + ";" : name + ": " + value);
  // Compares against the names whose presence changes what Send adds: the suppressed Accept and
  // Content-Type defaults and the narrowed redirect protocols.
  auto sameName = [&](std::string_view other) {
    if (name.size() != other.size()) return false;
    return FindText(name, other, 1, true) == 1;
  };
  if (sameName("Content-Type")) settings_->hasContentType = true;
  if (sameName("Accept")) settings_->hasAccept = true;
  if (sameName("Cookie")) settings_->hasCookie = true;
  return true;
}

bool HttpRequest::Send(const Text& body) {
  std::string utf8 = GbkToUtf8(body);
  return Send(ByteBuffer(utf8.begin(), utf8.end()));
}

bool HttpRequest::Send(const ByteBuffer& body) {
  ClearResponse();
  // failure_ is updated as each step passes, so an early return reports the step that stopped it.
  failure_ = NoAnswer{NoAnswer::Kind::Other, {}, "No request was opened"};
  if (!opened_) return false;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(NewEasyHandle(), &curl_easy_cleanup);
  failure_.detail = "The transfer could not be set up";
  if (!easy) return false;
  CURL* h = easy.get();
  const Settings& s = *settings_;

  curl_easy_setopt(h, CURLOPT_URL, s.url.c_str());
  // A GET with a body falls through to the custom verb, and the body is attached below.
  if (s.method == "GET" && body.empty()) {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (s.method == "POST") {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
  } else if (s.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, s.method.c_str());
  }
  if (!body.empty() || s.method == "POST") {
    // The size must be set before COPYPOSTFIELDS, or libcurl would measure the data up to its
    // first zero byte; an empty POST still gets "" so that no body is read from elsewhere.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
  }

  // The headers that reach the server are the ones set, in order; libcurl's
  // own Accept, Expect, Proxy-Connection and form Content-Type are switched off.
  curl_slist* headerList = nullptr;
  for (const std::string& line : s.headers) headerList = curl_slist_append(headerList, line.c_str());
  if (!s.hasAccept) headerList = curl_slist_append(headerList, "Accept:");
  if (!s.hasContentType) headerList = curl_slist_append(headerList, "Content-Type:");
  headerList = curl_slist_append(headerList, "Expect:");
  headerList = curl_slist_append(headerList, "Proxy-Connection:");
  // libcurl keeps only the pointer to the list, so it is freed when Send returns, after the
  // transfer.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(headerList, &curl_slist_free_all);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, s.followRedirects ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  // Cookies and credentials meant for a secure connection never follow a
  // redirect onto a plain one.
  if (s.url.starts_with("https:") && (s.hasCookie || !s.serverUser.empty() || !s.proxyUser.empty())) {
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  }
  // On Windows the doubled unlimited bound (4294967294 ms) exceeds a 32-bit long and becomes
  // 2147483647.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, ClampToLong(s.connectTimeout.count()));
  if (!s.proxy.empty()) {
    curl_easy_setopt(h, CURLOPT_PROXY, s.proxy.c_str());
    if (!s.proxyUser.empty()) {
      curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, s.proxyUser.c_str());
      curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, s.proxyPassword.c_str());
      curl_easy_setopt(h, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
    }
  }
  if (!s.serverUser.empty()) {
    curl_easy_setopt(h, CURLOPT_USERNAME, s.serverUser.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, s.serverPassword.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
  }
  // libcurl reads s.extraAuthority through a pointer during the handshake; it lives in settings_,
  // which outlives the transfer.
  if (!s.extraAuthority.empty()) vidlark::TrustCertificateAuthority(h, s.extraAuthority);

  // The callbacks write through this address, so it must stay alive until PerformTransfer returns.
  Response response;
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CollectBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &response);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &CollectHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &response);

  TransferLimits limits;
  limits.stall = s.stallTimeout;
  // A page is small: one that is still coming in past the time-out is crawling.
  limits.total = s.stallTimeout;
  // The calling thread's RunControl supplies pause and cancel; failure_ is filled with the reason
  // when no answer came.
  CURLcode result = PerformTransfer(h, RunControl::Current(), limits, &failure_);
  // A cancel keeps its own reason. Otherwise a callback failure is reported with the cap: 64 MiB.
  if (response.failed && result != CURLE_ABORTED_BY_CALLBACK) {
    failure_.kind = NoAnswer::Kind::TooLarge;
    failure_.detail = "The answer was larger than " + std::to_string(kMaxBodyBytes >> 20) + " MiB";
  }
  // On failure the members keep the empty values set by ClearResponse. The status is that of the
  // last answer after redirects.
  if (result != CURLE_OK || response.failed) return false;
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  body_ = std::move(response.body);
  headers_ = std::move(response.headers);
  status_ = static_cast<std::int32_t>(status);
  return true;
}

ByteBuffer HttpRequest::ResponseBody() const { return body_; }

Text HttpRequest::GetAllResponseHeaders() const { return headers_; }

std::int32_t HttpRequest::Status() const { return status_; }

void HttpRequest::TrustCertificateAuthority(std::string pem) { settings_->extraAuthority = std::move(pem); }

void HttpRequest::ClearResponse() {
  failure_ = NoAnswer();
  body_.clear();
  headers_.clear();
  status_ = 0;
}

// Example: a 302 followed by a 200 keeps only the 200's header lines; the status lines themselves
// and the blank line that ends each block are not kept.
void AddResponseHeaderLine(Text& headers, std::string_view line) {
  // Each status line starts the headers of a new response (a redirect, an
  // interim 100): only the final response's lines are kept.
  if (line.starts_with("HTTP/")) {
    headers.clear();
    return;
  }
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.empty()) return;
  headers.append(line);
  headers.append("\r\n");
}

namespace {
constexpr char kHex[] = "0123456789ABCDEF";
}  // namespace

// Example: "a b/é" becomes "a%20b%2F%C3%A9".
Text PercentEncoded(const Text& value) {
  Text encoded;
  for (unsigned char c : GbkToUtf8(value)) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0F];
    }
  }
  return encoded;
}

std::string WireUrl(const Text& url) {
  std::string utf8 = GbkToUtf8(url);
  std::string wire;
  // '%', '/', '?' and '#' pass through unchanged, so existing escapes and the URL's structure stay
  // as written.
  for (unsigned char c : utf8) {
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' || c == '{' ||
        c == '|' || c == '}') {
      wire += '%';
      wire += kHex[c >> 4];
      wire += kHex[c & 0x0F];
    } else {
      wire += static_cast<char>(c);
    }
  }
  CURLU* parsed = curl_url();
  bool valid = curl_url_set(parsed, CURLUPART_URL, wire.c_str(), 0) == CURLUE_OK;
  char* scheme = nullptr;
  char* host = nullptr;
  if (valid) valid = curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK;
  if (valid) valid = curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK;
  if (valid) valid = std::string_view(scheme) == "http" || std::string_view(scheme) == "https";
  curl_free(scheme);
  curl_free(host);
  curl_url_cleanup(parsed);
  return valid ? wire : std::string();
}

}  // namespace vidlark

/*
 * Sends one request through an HttpRequest and collects its answer. The options give the method,
 * timeout, proxy, header lines, cookies and body. They are written back with the status, response
 * header lines, failure and the cookies the answer set. Default header lines are added to the
 * caller's before sending, and the answer's cookies are merged into options.Cookies for the next
 * call.
 */
#include "net/web_request.h"

#include "net/cookies.h"

namespace vidlark {
namespace {

constexpr std::int32_t kMaxTimeoutMilliseconds = 2147483647;

// 1 is POST, 2 is HEAD, and any other number, 0 included, is GET.
const char* MethodName(std::int32_t method) {
  switch (method) {
    case 1: return "POST";
    case 2: return "HEAD";
    default: return "GET";
  }
}

// Appends the default lines the caller's text does not mention. The tests are
// case-sensitive searches anywhere in the text, values included.
void AddDefaultHeaderLines(Text& lines, const Text& url) {
  auto appendUnless = [&lines](std::string_view marker, const Text& line) {
    if (FindText(lines, marker) == -1) lines += "\r\n" + line;
  };
  if (lines.empty()) {
    lines = "Accept: */*";
  } else {
    appendUnless("Accept:", "Accept: */*");
  }
  // The request line's own encoded form: network text in the URL (an id, a
  // max_time) can never break this line into more header lines.
  appendUnless("Referer:", "Referer: " + WireUrl(url));
  appendUnless("Accept-Language:", "Accept-Language: zh-cn");
  appendUnless("User-Agent:", "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
  appendUnless("Content-Type:", "Content-Type: application/x-www-form-urlencoded");
}

}  // namespace

Text HeaderName(const Text& line) {
  int colon = FindText(line, ":");
  // FindText counts from 1, so the first colon - 1 bytes are the name: "Range: bytes=0-" has its
  // colon at 6, giving "Range".
  return colon == -1 ? Text() : TrimSpaces(LeftBytes(line, colon - 1));
}

Text HeaderValue(const Text& line) {
  int colon = FindText(line, ":");
  // The colon's 1-based place, used as a 0-based start, begins the value just after the colon;
  // surrounding spaces are then trimmed.
  return colon == -1 ? Text() : TrimSpaces(line.substr(static_cast<size_t>(colon)));
}

Text FindHeaderValue(const Text& lines, std::string_view name) {
  for (const Text& line : SplitText(lines, "\r\n")) {
    Text found = HeaderName(line);
    // The sizes must match and the name must be found at the first place, so "Retry-After" never
    // matches "X-Retry-After". The first matching line wins; with none, the value is empty.
    if (found.size() == name.size() && FindText(found, name, 1, true) == 1) return HeaderValue(line);
  }
  return Text();
}

ByteBuffer WebRequest(const Text& Url, WebRequestOptions& options) {
  const char* method = MethodName(options.Method);
  std::shared_ptr<HttpRequest> request = options.RequestObject ? options.RequestObject : HttpRequest::Create();
  options.Failure = NoAnswer();
  if (!request) {
    options.Failure = NoAnswer{NoAnswer::Kind::Other, {}, "The request object could not be created"};
    return ByteBuffer();
  }

  if (options.TimeoutSeconds != -1) {
    // Below one second becomes 15000 ms. Above what 32-bit milliseconds hold, the value is held at
    // the largest. Otherwise 30 gives 30000 ms. A value of -1 leaves the request's own timeouts.
    std::int32_t ms = options.TimeoutSeconds < 1                                ? 15000
                      : options.TimeoutSeconds > kMaxTimeoutMilliseconds / 1000 ? kMaxTimeoutMilliseconds
                                                                                : options.TimeoutSeconds * 1000;
    request->SetTimeouts(ms, ms, ms, ms);
  }
  if (!options.ProxyAddress.empty()) {
    request->SetProxy(HttpRequest::kProxyNamedServer, options.ProxyAddress);
    if (!options.ProxyUser.empty()) {
      request->SetCredentials(options.ProxyUser, options.ProxyPassword, options.CredentialsTarget.value_or(1));
    }
  }
  request->Open(method, Url, false);
  if (options.NoRedirect) request->SetOption(HttpRequest::kOptionEnableRedirects, 0);
  request->SetOption(HttpRequest::kOptionSslErrorIgnoreFlags, 0x3300);

  // This writes the defaults back into options.HeaderLines before they are split below, so the
  // caller sees them after the call.
  AddDefaultHeaderLines(options.HeaderLines, Url);
  if (!options.Cookies.empty()) request->SetRequestHeader("Cookie", options.Cookies);
  for (const Text& line : SplitText(options.HeaderLines, "\r\n")) {
    if (line.empty()) continue;
    Text name = HeaderName(line);
    // A line without a colon has no name and is not sent.
    if (!name.empty()) request->SetRequestHeader(name, HeaderValue(line));
  }

  if (!options.BodyBytes.empty()) {
    request->Send(options.BodyBytes);
  } else {
    request->Send(options.BodyText);
  }

  ByteBuffer body = request->ResponseBody();
  options.ResponseHeaders = ReplaceAll(request->GetAllResponseHeaders(), "Set-Cookie", "Set-Cookie");
  options.Status = request->Status();
  options.Failure = request->Failure();
  options.ResponseCookies = CollectResponseCookies(options.ResponseHeaders);
  // Cookies from this answer join the caller's, ready for the next request made with the same
  // options.
  CookieMerge(options.Cookies, options.ResponseCookies);
  return body;
}

}  // namespace vidlark

// A service that misbehaves, as a bad network or an attacker may: silent
// connections, header injection through URLs, secrets redirected onto plain
// HTTP, and callbacks that fail inside a transfer.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "net/media_download.h"
#include "net/web_request.h"
#include "support/local_server.h"
#include "support/raw_http_server.h"
#include "support/test_certificates.h"

namespace vidlark {
namespace {

using namespace std::chrono_literals;
using testing::LocalServer;
using testing::RawHttpServer;
using testing::RawRequest;

// Promises 1000 body bytes but is sent with none, so a reader waits on the socket until its own
// limit ends the wait.
constexpr const char* kHeadersOnly = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n";

TEST(HostileService, SilenceOnAReusedConnectionEndsAtTheLimit) {
  // The first request is answered; the second, on the same kept-alive
  // connection, gets its headers and then nothing, the connection held open.
  RawHttpServer server([](const RawRequest& request) {
    // Only /first gets a full answer. Every other path gets the headers-only reply, held silent
    // for 8 s and then closed.
    return request.line.starts_with("GET /first") ? RawHttpServer::Response(200, "ok") : std::string(kHeadersOnly);
  });
  server.SetSilenceAfter([](const RawRequest& request) { return request.line.starts_with("GET /first") ? 0ms : 8s; });
  server.SetCloseAfter([](const RawRequest& request) { return !request.line.starts_with("GET /first"); });
  WebRequestOptions first;
  // The first answer, "ok", is two bytes, and the connection stays open for the second request.
  EXPECT_EQ(WebRequest(server.base() + "/first", first).size(), 2u);
  WebRequestOptions second;
  // A one-second timeout must end the second request well before the server's 8 s of silence. The
  // 3 s bound leaves slack.
  second.TimeoutSeconds = 1;
  auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(WebRequest(server.base() + "/second", second).empty());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].connection, requests[1].connection) << "the test needs a reused connection";
}

TEST(HostileService, SilenceInAMediaAnswerEndsAtTheLimit) {
  // Ten body bytes arrive and then the connection stalls for 8 s. A stallLimit of one second must
  // end the download as Failed within 3 s.
  RawHttpServer server([](const RawRequest&) { return std::string(kHeadersOnly) + "0123456789"; });
  server.SetSilenceAfter([](const RawRequest&) { return 8s; });
  server.SetCloseAfter([](const RawRequest&) { return true; });
  MediaDownloadSettings settings;
  settings.stallLimit = 1s;
  std::ostringstream out;
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(DownloadMedia(server.base() + "/v.mp4", out, settings).outcome, MediaDownloadOutcome::Failed);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST(HostileService, NetworkTextInAUrlAddsNoHeaderLine) {
  RawHttpServer server;
  // Each id breaks the path with CR LF, LF or CR followed by a header. Neither the HeaderLines
  // read back from options nor the request line and headers that the server receives may carry it.
  for (const char* id : {"1\r\nX-Injected: yes\r\nHost: evil.example", "1\nX-Injected: yes", "1\rX-Injected: yes"}) {
    WebRequestOptions options;
    WebRequest(server.base() + "/share/video/" + id + "/", options);
    for (const Text& line : SplitText(options.HeaderLines, "\r\n")) {
      EXPECT_TRUE(line.find_first_of("\r\n") == Text::npos && !line.starts_with("X-Injected")) << line;
    }
  }
  for (const RawRequest& request : server.requests()) {
    EXPECT_EQ(request.line.find('\r'), std::string::npos);
    for (const std::string& line : request.headers) {
      EXPECT_FALSE(line.starts_with("X-Injected")) << line;
      if (line.starts_with("Host: ")) {
        // The Host line must name the local server, so the injected Host never takes its place.
        EXPECT_EQ(line, "Host: 127.0.0.1:" + std::to_string(server.port()));
      }
    }
    // Exactly one Host header is allowed in each request.
    EXPECT_EQ(std::count_if(request.headers.begin(), request.headers.end(),
                            [](const std::string& line) { return line.starts_with("Host:"); }),
              1);
  }
}

// A redirect from the HTTPS server to the plain HTTP one is followed only when no cookies are set.
// With sid=1 the body must be empty, while a redirect that stays on the HTTPS server keeps the
// cookies and returns "secure".
TEST(HostileService, SecretsNeverFollowARedirectOntoPlainHttp) {
  LocalServer plain;
  plain.server().Get("/landing",
                     [](const httplib::Request&, httplib::Response& res) { res.set_content("plain", "text/plain"); });
  plain.Start();
  const testing::TestCertificates& certificates = testing::TestCertificates::Get();
  LocalServer secure(certificates.good);
  std::string target = plain.base() + "/landing";
  secure.server().Get("/away", [target](const httplib::Request&, httplib::Response& res) { res.set_redirect(target); });
  secure.server().Get("/stay", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/landed"); });
  secure.server().Get("/landed",
                      [](const httplib::Request&, httplib::Response& res) { res.set_content("secure", "text/plain"); });
  secure.Start();

  struct Case {
    const char* name;
    const char* path;
    const char* cookies;
    const char* body;
  };
  for (Case c : {Case{"no secrets", "/away", "", "plain"}, Case{"cookies", "/away", "sid=1", ""},
                 Case{"cookies, https to https", "/stay", "sid=1", "secure"}}) {
    WebRequestOptions options;
    options.Cookies = c.cookies;
    // A request object of its own, trusting the test authority, so the certificate that the secure
    // server presents is accepted.
    options.RequestObject = HttpRequest::Create();
    options.RequestObject->TrustCertificateAuthority(certificates.authorityPem);
    ByteBuffer body = WebRequest(secure.base() + c.path, options);
    EXPECT_EQ(std::string(body.begin(), body.end()), c.body) << c.name;
  }
}

TEST(HostileService, AFailingProgressCallbackFailsTheDownloadCleanly) {
  RawHttpServer server([](const RawRequest&) { return RawHttpServer::Response(200, std::string(4096, 'v')); });
  MediaDownloadSettings settings;
  // The progress callback throws whenever it is called. The exception must not escape
  // DownloadMedia, which reports Failed instead.
  settings.progress = [](const MediaDownloadProgress&) { throw std::runtime_error("the window is gone"); };
  std::ostringstream out;
  EXPECT_EQ(DownloadMedia(server.base() + "/v.mp4", out, settings).outcome, MediaDownloadOutcome::Failed);
}

}  // namespace
}  // namespace vidlark

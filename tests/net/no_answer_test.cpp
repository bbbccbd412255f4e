// Why a request got no answer, told from real peers on 127.0.0.1: a closed
// port, TLS spoken to a plain HTTP port, a certificate nobody trusts, a proxy
// that is not there, a server that never answers, a name that resolves nowhere.
#include "net/no_answer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "net/media_download.h"
#include "net/proxy.h"
#include "net/web_request.h"
#include "support/local_server.h"
#include "support/raw_http_server.h"
#include "support/test_certificates.h"

namespace vidlark::testing {
namespace {

using Kind = NoAnswer::Kind;

TEST(NoAnswer, EachWayARequestFailsIsToldApart) {
  LocalServer plain;
  plain.server().Get("/page",
                     [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  plain.Start();
  LocalServer untrusted(TestCertificates::Get().unknownAuthority);
  untrusted.server().Get("/page",
                         [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  untrusted.Start();
  RawHttpServer silent([](const RawRequest&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return RawHttpServer::Response(200, "too late");
  });
  const int closed = RawHttpServer::UnusedPort();
  const std::string closedWhere = "127.0.0.1:" + std::to_string(closed);

  struct Case {
    const char* name;
    std::string url;
    std::string proxy;  // empty: none
    Kind kind;
    std::string where;
  };
  const Case cases[] = {
      {"closed port", "http://" + closedWhere + "/page", "", Kind::Refused, closedWhere},
      {"TLS to a plain HTTP port", "https://127.0.0.1:" + std::to_string(plain.port()) + "/page", "", Kind::TlsFailed,
       "127.0.0.1:" + std::to_string(plain.port())},
      {"a certificate nobody trusts", untrusted.base() + "/page", "", Kind::Certificate,
       "127.0.0.1:" + std::to_string(untrusted.port())},
      {"a proxy that is not there", plain.base() + "/page", "http://" + closedWhere, Kind::ProxyFailed, closedWhere},
      {"a socks proxy that is not there", plain.base() + "/page", "socks5h://" + closedWhere, Kind::ProxyFailed,
       closedWhere},
      {"a name that resolves nowhere", "http://vidlark.invalid/page", "", Kind::HostNotFound, "vidlark.invalid"},
  };
  for (const Case& c : cases) {
    SetProxyChoice(c.proxy.empty() ? ProxyChoice{ProxyChoice::Kind::None, {}}
                                   : ProxyChoice{ProxyChoice::Kind::Url, c.proxy});
    WebRequestOptions options;
    options.TimeoutSeconds = 5;
    EXPECT_TRUE(WebRequest(c.url, options).empty()) << c.name;
    EXPECT_EQ(options.Status, 0) << c.name;
    EXPECT_EQ(options.Failure.kind, c.kind) << c.name << ": " << options.Failure.detail;
    EXPECT_EQ(options.Failure.where, c.where) << c.name;
    EXPECT_FALSE(options.Failure.detail.empty()) << c.name << ": libcurl's own words are kept";

    // The media download tells the same.
    std::ostringstream sink;
    MediaDownloadResult media = DownloadMedia(c.url, sink);
    EXPECT_EQ(media.failure.kind, c.kind) << c.name << " (media): " << media.failure.detail;
  }
  SetProxyChoice({});

  // A server that takes the request and never answers: the time-out ends it.
  WebRequestOptions options;
  options.TimeoutSeconds = 1;
  WebRequest(silent.base() + "/page", options);
  EXPECT_EQ(options.Failure.kind, Kind::TimedOut) << options.Failure.detail;

  // An answer, whatever its status, is no failure.
  WebRequestOptions answered;
  WebRequest(plain.base() + "/missing", answered);
  EXPECT_EQ(answered.Status, 404);
  EXPECT_FALSE(answered.Failure);
}

}  // namespace
}  // namespace vidlark::testing

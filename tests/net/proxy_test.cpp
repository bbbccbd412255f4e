// Requests through real proxies on 127.0.0.1: the environment's, as the curl
// tool reads it, and a choice of the front-end's.
#include "net/proxy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <sstream>

#include "net/media_download.h"
#include "net/web_request.h"
#include "support/local_server.h"
#include "support/proxy_environment.h"
#include "support/proxy_servers.h"

namespace vidlark::testing {
namespace {

// Sets proxy variables for one test and clears them, and the choice, after it.
class ProxyEnvironment {
 public:
  ~ProxyEnvironment() {
    ClearProxyVariables();
    SetProxyChoice({});
  }
  void Set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }
};

// A target that tells whether a request came through tinyproxy (it adds "Via").
class Target {
 public:
  Target() {
    local_.server().Get("/page", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      via_ = request.get_header_value("Via");
      response.set_content("page", "text/plain");
    });
    local_.server().Get("/media.mp4", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      via_ = request.get_header_value("Via");
      response.set_content("movie", "video/mp4");
    });
    local_.Start();
  }
  std::string url(const char* path) const { return local_.base() + path; }
  std::string via() const {
    std::lock_guard lock(mutex_);
    return via_;
  }
  // The page's body, and how it came (tinyproxy's Via, or empty when direct).
  std::pair<std::string, std::string> Page() {
    WebRequestOptions options;
    ByteBuffer body = WebRequest(url("/page"), options);
    return {std::string(body.begin(), body.end()), via()};
  }

 private:
  LocalServer local_;
  mutable std::mutex mutex_;
  std::string via_;
};

TEST(Proxy, RequestsFollowTheEnvironmentAsCurlDoes) {
  HttpProxy http;
  SocksProxy socks;
  ASSERT_TRUE(http.running() && socks.running()) << "tinyproxy and microsocks are needed (scripts/setup-deps)";
  Target target;
  std::string closed = "http://127.0.0.1:" + std::to_string(FreePort());
  ProxyEnvironment environment;

  EXPECT_EQ(target.Page(), std::make_pair(std::string("page"), std::string())) << "none named: direct";

  environment.Set("http_proxy", http.url());
  auto [body, via] = target.Page();
  EXPECT_EQ(body, "page");
  EXPECT_NE(via.find("tinyproxy"), std::string::npos) << "through the HTTP proxy";

  // Media downloads go the same way.
  std::ostringstream media;
  EXPECT_EQ(DownloadMedia(target.url("/media.mp4"), media).outcome, MediaDownloadOutcome::Complete);
  EXPECT_EQ(media.str(), "movie");
  EXPECT_NE(target.via().find("tinyproxy"), std::string::npos);

  environment.Set("no_proxy", "127.0.0.1");
  EXPECT_EQ(target.Page(), std::make_pair(std::string("page"), std::string())) << "no_proxy: direct";
  unsetenv("no_proxy");
  unsetenv("http_proxy");

  // SOCKS5 for every scheme: it works while microsocks runs, and fails where none listens.
  for (const char* scheme : {"socks5://", "socks5h://"}) {
    environment.Set("all_proxy", scheme + std::string("127.0.0.1:") + std::to_string(socks.port()));
    EXPECT_EQ(target.Page().first, "page") << scheme;
    environment.Set("all_proxy", scheme + std::string("127.0.0.1:") + std::to_string(FreePort()));
    EXPECT_EQ(target.Page().first, "") << scheme << ": the request went through the proxy or nowhere";
  }
  unsetenv("all_proxy");
  environment.Set("http_proxy", closed);
  EXPECT_EQ(target.Page().first, "") << "a proxy that does not answer: no request goes around it";
}

TEST(Proxy, TheFrontEndsChoiceOverridesTheEnvironment) {
  HttpProxy http;
  SocksProxy socks("archivist", "s3cret");
  ASSERT_TRUE(http.running() && socks.running());
  Target target;
  ProxyEnvironment environment;
  environment.Set("http_proxy", "http://127.0.0.1:" + std::to_string(FreePort()));  // nothing there

  SetProxyChoice({ProxyChoice::Kind::None, {}});
  EXPECT_EQ(target.Page(), std::make_pair(std::string("page"), std::string())) << "none: direct despite the variable";

  SetProxyChoice({ProxyChoice::Kind::Url, http.url()});
  EXPECT_NE(target.Page().second.find("tinyproxy"), std::string::npos);

  SetProxyChoice({ProxyChoice::Kind::Url, "socks5h://archivist:s3cret@127.0.0.1:" + std::to_string(socks.port())});
  EXPECT_EQ(target.Page().first, "page") << "with the proxy's credentials";
  SetProxyChoice({ProxyChoice::Kind::Url, "socks5h://archivist:wrong@127.0.0.1:" + std::to_string(socks.port())});
  EXPECT_EQ(target.Page().first, "") << "refused by the proxy: the request went through it";
}

TEST(Proxy, OnlyProxyUrlsAreTaken) {
  for (const char* good : {"http://127.0.0.1:3128", "socks5h://user:pass@proxy.example:1080", "https://p:8443/"}) {
    EXPECT_TRUE(CheckedProxyUrl(good)) << good;
  }
  for (const char* bad : {"", "127.0.0.1:3128", "ftp://p:21", "http://", "http://p:3128/path", "not a url"}) {
    EXPECT_FALSE(CheckedProxyUrl(bad)) << bad;
  }
}

}  // namespace
}  // namespace vidlark::testing

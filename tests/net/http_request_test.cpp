#include "net/http_request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "support/local_server.h"
#include "support/raw_http_server.h"
#include "support/wait.h"
#include "util/code_page.h"
#include "util/run_control.h"

namespace vidlark {
namespace {

using testing::LocalServer;
using testing::RawHttpServer;

TEST(HttpRequest, SendsOnlyTheHeadersSet) {
  RawHttpServer server;
  auto request = HttpRequest::Create();
  ASSERT_TRUE(request->Open("POST", server.base() + "/p"));
  EXPECT_TRUE(request->SetRequestHeader("X-First", "1"));
  EXPECT_TRUE(request->SetRequestHeader("X-Empty", ""));
  EXPECT_FALSE(request->SetRequestHeader("X-Bad", "a\r\nInjected: 1"));
  EXPECT_FALSE(request->SetRequestHeader("", "v"));
  // A large body: libcurl would normally ask "Expect: 100-continue".
  ASSERT_TRUE(request->Send(Text(200000, 'x')));
  auto headers = server.requests().at(0).headers;
  EXPECT_EQ(headers, (std::vector<std::string>{"Host: 127.0.0.1:" + std::to_string(server.port()), "X-First: 1",
                                               "X-Empty:", "Content-Length: 200000"}));
  EXPECT_EQ(request->Status(), 200);
}

TEST(HttpRequest, MemberCallsNeedAnOpenRequest) {
  auto request = HttpRequest::Create();
  EXPECT_FALSE(request->SetRequestHeader("A", "b"));
  EXPECT_FALSE(request->Send(Text()));
  EXPECT_TRUE(request->ResponseBody().empty());
  EXPECT_FALSE(request->Open("GET", "http://127.0.0.1/", true));  // only synchronous sending
  EXPECT_FALSE(request->SetTimeouts(-1, 1, 1, 1));
  EXPECT_FALSE(request->SetCredentials("u", "p", 7));
}

TEST(HttpRequest, RefusesAnOversizedBody) {
  LocalServer local;
  local.server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
    const size_t size = HttpRequest::kMaxBodyBytes + 1;
    res.set_content_provider(size, "application/octet-stream", [size](size_t offset, size_t, httplib::DataSink& sink) {
      static const std::string block(1 << 16, 'b');
      size_t n = std::min(block.size(), size - offset);
      return sink.write(block.data(), n);
    });
  });
  local.server().Get("/fits", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(1 << 20, 'f'), "application/octet-stream");
  });
  local.Start();
  auto request = HttpRequest::Create();
  ASSERT_TRUE(request->Open("GET", local.base() + "/big"));
  EXPECT_FALSE(request->Send(Text()));
  EXPECT_TRUE(request->ResponseBody().empty());
  EXPECT_EQ(request->Status(), 0);
  // The same object serves the next request.
  ASSERT_TRUE(request->Open("GET", local.base() + "/fits"));
  EXPECT_TRUE(request->Send(Text()));
  EXPECT_EQ(request->ResponseBody().size(), 1u << 20);
}

TEST(HttpRequest, APageThatCrawlsPastItsTimeOutIsCut) {
  LocalServer local;
  // A byte every 200 ms for 20 s: never still for a whole second.
  local.server().Get("/crawl", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(100, "text/html", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
      return sink.write("x", 1);
    });
  });
  local.Start();
  auto request = HttpRequest::Create();
  ASSERT_TRUE(request->SetTimeouts(1000, 1000, 1000, 1000));
  ASSERT_TRUE(request->Open("GET", local.base() + "/crawl"));
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(request->Send(Text()));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(3000));
  EXPECT_EQ(request->Status(), 0);
}

TEST(HttpRequest, CancelEndsARequestAtOnce) {
  LocalServer local;
  std::atomic<bool> asked{false};
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Answers only once the test is over.
  local.server().Get("/hang", [&asked, released](const httplib::Request&, httplib::Response& res) {
    asked = true;
    released.wait_for(std::chrono::seconds(10));
    res.set_content("late", "text/plain");
  });
  local.Start();
  RunControl control;
  RunControl::Scope scope(&control);
  std::chrono::steady_clock::time_point cancelled;
  std::thread canceller([&] {
    EXPECT_TRUE(testing::WaitUntil([&] { return asked.load(); }));
    cancelled = std::chrono::steady_clock::now();
    control.Cancel();
  });
  auto request = HttpRequest::Create();
  request->Open("GET", local.base() + "/hang");
  EXPECT_FALSE(request->Send(Text()));
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::milliseconds(1000));
  canceller.join();
  release.set_value();
}

TEST(WireUrl, EncodesWhatCannotGoOnTheWire) {
  EXPECT_EQ(WireUrl("http://h/a?b=1 2&c=x"), "http://h/a?b=1%202&c=x");
  EXPECT_EQ(WireUrl(Local("http://h/视")), "http://h/%E8%A7%86");
  EXPECT_EQ(WireUrl("https://h/%41"), "https://h/%41");
  EXPECT_EQ(WireUrl("file:///etc/passwd"), "");
  EXPECT_EQ(WireUrl("h/no-scheme"), "");
  EXPECT_EQ(WireUrl(""), "");
}

}  // namespace
}  // namespace vidlark

/*
 * Serves a DemoCatalogue over cpp-httplib. The constructor registers routes for the list API,
 * share pages and media. Each route first calls Receive, which counts the request, records its
 * client port and target, and applies the answer delay. Bind must succeed before Serve, which
 * blocks until Stop is called. The counters are atomics or guarded by the mutex, so tests can read
 * them from another thread while requests are being served.
 */
#include "demo_service.h"

#include <memory>
#include <optional>
#include <thread>

namespace vidlark::demo {
namespace {

std::int64_t NumberParameter(const httplib::Request& request, const char* name) {
  try {
    // An empty or non-numeric parameter makes stoll throw, and 0 is returned instead.
    return std::stoll(request.get_param_value(name));
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

DemoService::DemoService(const DemoServiceOptions& options)
    : options_(options), catalogue_(options.videos, options.mediaBytes, options.removed) {
  server_.set_tcp_nodelay(true);
  // One kept-alive connection can carry a great many requests; it closes after five idle seconds.
  server_.set_keep_alive_max_count(100000);
  server_.set_keep_alive_timeout(5);

  server_.Get("/share/load_videos/", [this](const httplib::Request& req, httplib::Response& res) {
    Receive(req);
    res.set_content(catalogue_.ListPage(req.get_param_value("user_id"), NumberParameter(req, "offset"),
                                        NumberParameter(req, "count"), base()),
                    "application/json; charset=utf-8");
  });
  // The id may be empty. An empty or unknown id finds no page and gets the 404 answer.
  server_.Get(R"(/share/video/([0-9]*)/)", [this](const httplib::Request& req, httplib::Response& res) {
    Receive(req);
    if (auto page = catalogue_.SharePage(req.matches[1].str())) {
      res.set_content(*page, "text/html; charset=utf-8");
    } else {
      res.status = 404;
      res.set_content("<html><body>视频不存在</body></html>", "text/html; charset=utf-8");
    }
  });
  server_.Get(R"(/media/([0-9]*)\.mp4)", [this](const httplib::Request& req, httplib::Response& res) {
    Receive(req);
    const DemoVideo* video = catalogue_.Find(req.matches[1].str());
    if (video == nullptr || video->mediaFails) {
      res.status = 404;
      res.set_content("<html><body>404 Not Found</body></html>", "text/html");
      return;
    }
    const std::string& media = catalogue_.Media();
    // The same bytes for ever: their length names them. cpp-httplib answers
    // "Range" itself, with a 206 and its Content-Range.
    res.set_header("ETag", "\"demo-" + std::to_string(media.size()) + "\"");
    // A rate cap sends a 16 KiB piece every 16/R seconds, on top of any piece delay.
    auto delay = options_.mediaPieceDelay;
    // At 64 KiB/s this adds 16*1000/64 = 250 ms per 16 KiB piece. Because of the integer division,
    // rates above 16000 KiB/s add nothing.
    if (options_.mediaRateKib > 0) delay += std::chrono::milliseconds(16 * 1000 / options_.mediaRateKib);
    // With no delay and no cut the whole file is sent at once, and these bytes are not added to
    // mediaBytesSent.
    if (delay.count() == 0 && options_.cutAfterBytes == 0) {
      res.set_content(media, "video/mp4");
      return;
    }
    // Where this answer's body began, to cut it after cutAfterBytes of its own.
    auto first = std::make_shared<std::optional<size_t>>();
    res.set_content_provider(media.size(), "video/mp4",
                             [this, &media, delay, first](size_t offset, size_t length, httplib::DataSink& sink) {
                               // The first offset asked of this response marks where its body
                               // starts. For a Range request that is the range's start, so the cut
                               // counts from there.
                               if (!*first) *first = offset;
                               // There is no pause before the first piece, so the answer begins
                               // without the piece delay.
                               if (offset > **first) std::this_thread::sleep_for(delay);
                               size_t piece = std::min<size_t>({length, size_t{16} * 1024, media.size() - offset});
                               if (options_.cutAfterBytes > 0) {
                                 size_t sent = offset - **first;
                                 if (sent >= options_.cutAfterBytes) return false;  // the connection closes mid-body
                                 // With cutAfterBytes 20000, the first piece is 16384 bytes, the
                                 // second is trimmed to 3616, and the next call returns false.
                                 piece = std::min(piece, options_.cutAfterBytes - sent);
                               }
                               mediaBytesSent_ += piece;
                               return sink.write(media.data() + offset, piece);
                             });
  });
}

bool DemoService::Bind() {
  if (options_.port == 0) {
    // bind_to_any_port returns the port it obtained; any value not above zero makes Bind return
    // false.
    port_ = server_.bind_to_any_port("127.0.0.1");
  } else if (server_.bind_to_port("127.0.0.1", options_.port)) {
    port_ = options_.port;
  }
  return port_ > 0;
}

void DemoService::Serve() { server_.listen_after_bind(); }

void DemoService::Stop() { server_.stop(); }

std::size_t DemoService::connections() const {
  std::lock_guard lock(mutex_);
  // Connections are counted by client port, so a port reused by a later connection counts only
  // once.
  return clientPorts_.size();
}

void DemoService::Receive(const httplib::Request& request) {
  {
    ++requests_;
    // requests_ is atomic and needs no lock. The sleep comes after the lock is released, so a
    // delayed answer does not hold up other requests being recorded.
    std::lock_guard lock(mutex_);
    clientPorts_.insert(request.remote_port);
    targets_.push_back(request.target);
  }
  if (options_.answerDelay.count() > 0) std::this_thread::sleep_for(options_.answerDelay);
}

std::vector<std::string> DemoService::targets() const {
  std::lock_guard lock(mutex_);
  return targets_;
}

}  // namespace vidlark::demo

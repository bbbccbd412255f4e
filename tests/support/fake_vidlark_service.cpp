/*
 * Runs an httplib server that imitates the service's three routes: the paged video list, share
 * pages and media files. Every handler first records its request, then lets Spoil replace the
 * answer when the flaky rule says so. Only after that does it build the ordinary answer from the
 * videos, list override and media faults the test has set. Settings and records all sit behind one
 * mutex, because handlers run on the server's threads while the test thread changes them.
 */
#include "support/fake_vidlark_service.h"

#include <thread>

#include "service_pages.h"

namespace vidlark::testing {

std::string RecordedRequest::Header(const std::string& name) const {
  auto found = headers.find(name);
  // A header that was not sent gives an empty string.
  return found == headers.end() ? std::string() : found->second;
}

FakeVidlarkService::FakeVidlarkService() {
  auto record = [this](const httplib::Request& request) {
    std::chrono::milliseconds delay;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back({request.target, request.headers, std::chrono::steady_clock::now()});
      delay = answerDelay_;
    }
    // The delay is read under the lock but slept outside it, so a slow answer does not block other
    // handlers or the test's setters.
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
  };
  server_.server().Get("/share/load_videos/", [this, record](const httplib::Request& req, httplib::Response& res) {
    record(req);
    if (Spoil(req, res)) return;
    std::string body = ListBody(req);
    // An override may stand for an error page of a proxy or a web server.
    res.set_content(body, body.starts_with("<") ? "text/html" : "application/json; charset=utf-8");
  });
  server_.server().Get(R"(/share/video/(.*)/)", [this, record](const httplib::Request& req, httplib::Response& res) {
    record(req);
    if (Spoil(req, res)) return;
    std::lock_guard lock(mutex_);
    for (const FakeVideo& video : videos_) {
      // Ids are compared without their JSON quotes, so a video whose id is "\"66\"" answers
      // /share/video/66/.
      if (Unquoted(video.id) != req.matches[1].str()) continue;
      // A video without a share page still answers 200, with a page that lacks both markers.
      if (!video.sharePage) {
        res.set_content("<html>nothing here</html>", "text/html");
        return;
      }
      res.set_content(service_pages::SharePage(Unquoted(video.id), video.description, video.createTime),
                      "text/html; charset=utf-8");
      return;
    }
    res.status = 404;
    res.set_content("<html>no such video</html>", "text/html");
  });
  server_.server().Get(R"(/media/(.*)\.mp4)", [this, record](const httplib::Request& req, httplib::Response& res) {
    record(req);
    if (Spoil(req, res)) return;
    std::string id = req.matches[1].str();
    std::lock_guard lock(mutex_);
    // count is checked first so that asking about a video with no fault adds no entry to the map.
    MediaFault fault = faults_.count(id) ? faults_[id] : MediaFault::None;
    std::string body;
    for (const FakeVideo& video : videos_) {
      // The last video with a matching id wins; an unknown id gives an empty body.
      if (Unquoted(video.id) == id) body = video.media;
    }
    if (mediaEtags_) res.set_header("ETag", "\"" + id + "\"");
    switch (fault) {
      case MediaFault::StallNearEnd:
        res.set_content_provider(body.size(), "video/mp4", [body](size_t offset, size_t, httplib::DataSink& sink) {
          // For example, a 200 KiB body sends only up to 136 KiB, and a body of 64 KiB or less
          // sends nothing. Once the offset reaches end, the provider sleeps three seconds and
          // returns false, which closes the connection short of the announced length.
          size_t end = body.size() > 64 * 1024 ? body.size() - 64 * 1024 : 0;
          if (offset < end) return sink.write(body.data() + offset, std::min<size_t>(512 * 1024, end - offset));
          std::this_thread::sleep_for(std::chrono::seconds(3));
          return false;
        });
        return;
      case MediaFault::NotFound:
        res.status = 404;
        res.set_content("<html>404 Not Found</html>", "text/html");
        return;
      case MediaFault::Empty: res.set_content("", "video/mp4"); return;
      case MediaFault::CutMidBody:
      case MediaFault::Stall:
        // Announcing 100000 bytes more than exist makes the client wait for bytes that never come.
        // The real body goes out on the first call, then the connection closes, at once for
        // CutMidBody or after three seconds for Stall.
        res.set_content_provider(body.size() + 100000, "video/mp4",
                                 [body, fault](size_t offset, size_t, httplib::DataSink& sink) {
                                   if (offset == 0) return sink.write(body.data(), body.size());
                                   if (fault == MediaFault::Stall) std::this_thread::sleep_for(std::chrono::seconds(3));
                                   return false;
                                 });
        return;
      case MediaFault::Slow:
        res.set_content_provider(body.size(), "video/mp4", [body](size_t offset, size_t, httplib::DataSink& sink) {
          // There is no pause before the first piece and 50 ms before each later one; a 64 KiB
          // body goes out in four pieces over about 150 ms.
          if (offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
          return sink.write(body.data() + offset, std::min<size_t>(16 * 1024, body.size() - offset));
        });
        return;
      case MediaFault::None: res.set_content(body, "video/mp4"); return;
    }
  });
  server_.Start();
}

void FakeVidlarkService::SetAnswerDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  answerDelay_ = delay;
}

void FakeVidlarkService::SetMediaEtags(bool on) {
  std::lock_guard lock(mutex_);
  mediaEtags_ = on;
}

void FakeVidlarkService::SetFlaky(std::function<Flake(const std::string&, int)> flaky) {
  std::lock_guard lock(mutex_);
  flaky_ = std::move(flaky);
  // Attempt counts start again from 0 with each new rule.
  attempts_.clear();
}

void FakeVidlarkService::SetRetryAfter(std::string value) {
  std::lock_guard lock(mutex_);
  retryAfter_ = std::move(value);
}

bool FakeVidlarkService::Spoil(const httplib::Request& request, httplib::Response& response) {
  Flake flake = Flake::None;
  std::string retryAfter;
  {
    std::lock_guard lock(mutex_);
    // Attempts are counted per exact target, query included, and the count grows even when the
    // rule answers None.
    if (flaky_) flake = flaky_(request.target, attempts_[request.target]++);
    retryAfter = retryAfter_;
  }
  if (flake == Flake::TooManyRequests) {
    response.status = 429;
    // With no value set, the 429 carries no Retry-After header at all.
    if (!retryAfter.empty()) response.set_header("Retry-After", retryAfter);
    response.set_content("<html>slow down</html>", "text/html");
  } else if (flake == Flake::ServerError) {
    response.status = 503;
    response.set_content("<html>busy</html>", "text/html");
  } else if (flake == Flake::Drop) {
    // Headers that promise a body, then the connection is closed.
    response.set_content_provider(1000, "text/html", [](size_t, size_t, httplib::DataSink&) { return false; });
  }
  return flake != Flake::None;
}

void FakeVidlarkService::SetVideos(std::vector<FakeVideo> videos) {
  std::lock_guard lock(mutex_);
  videos_ = std::move(videos);
}

void FakeVidlarkService::SetListOverride(std::function<std::optional<std::string>(int)> override) {
  std::lock_guard lock(mutex_);
  listOverride_ = std::move(override);
}

void FakeVidlarkService::SetMediaFault(const std::string& id, MediaFault fault) {
  std::lock_guard lock(mutex_);
  faults_[id] = fault;
}

std::vector<RecordedRequest> FakeVidlarkService::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> FakeVidlarkService::targets(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const RecordedRequest& request : requests()) {
    // rfind at position 0 is a starts-with test.
    if (request.target.rfind(prefix, 0) == 0) found.push_back(request.target);
  }
  return found;
}

std::string FakeVidlarkService::MediaUrl(const std::string& id) const {
  // The sign query stays; ListBody appends "&line=0&ratio=720p" after it in each list item.
  return base() + "/media/" + Unquoted(id) + ".mp4?sign=ab";
}

std::string FakeVidlarkService::Unquoted(const std::string& id) {
  if (id.size() >= 2 && id.front() == '"' && id.back() == '"') return id.substr(1, id.size() - 2);
  return id;
}

std::string FakeVidlarkService::ListBody(const httplib::Request& request) {
  std::lock_guard lock(mutex_);
  // n counts every list request, overridden ones included, so both override indexes and the
  // falling third ListPage value follow arrival order.
  int n = listRequests_++;
  if (listOverride_) {
    if (std::optional<std::string> body = listOverride_(n)) return *body;
  }
  // offset and count must both be present and numeric, or stoul throws.
  size_t offset = std::stoul(request.get_param_value("offset"));
  size_t count = std::stoul(request.get_param_value("count"));
  std::vector<service_pages::ListItem> items;
  // For example, offset 10 and count 10 over 15 videos give items 10 to 14 and more false; over 25
  // videos they give items 10 to 19 and more true.
  for (size_t i = offset; i < videos_.size() && i < offset + count; ++i) {
    const FakeVideo& video = videos_[i];
    service_pages::ListItem item{video.id, {}};
    // An item whose mediaUrl is false gets an empty URL list; the others list the video's media
    // URL first, then a second URL on this server.
    if (video.mediaUrl) item.urlList = {MediaUrl(video.id) + "&line=0&ratio=720p", base() + "/other.mp4"};
    items.push_back(std::move(item));
  }
  bool more = offset + count < videos_.size();
  return service_pages::ListPage(items, more, 1600000000000 - static_cast<long long>(n), 1);
}

}  // namespace vidlark::testing

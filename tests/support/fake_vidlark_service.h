// A local stand-in for the Vidlark service on 127.0.0.1: the list API with
// paging, has_more, max_time, status codes and prompts; share pages carrying
// the description and create_time in UTF-8; media files; and faults on demand.
// It records every request it receives.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/local_server.h"

namespace vidlark::testing {

struct FakeVideo {
  std::string id;           // JSON text of the item's "id": "\"66\"" or 66
  std::string description;  // UTF-8, as the share page carries it
  std::string createTime;   // the digits after "create_time":
  std::string media;        // the media file's body
  bool sharePage = true;    // false: the share page lacks both markers
  bool mediaUrl = true;     // false: the item has no "video.url_list"
};

// Slow: the whole body, in 16 KiB pieces 50 ms apart, so that a download can be watched.
// StallNearEnd: all but the last 64 KiB of the announced body, then nothing for three seconds.
enum class MediaFault { None, NotFound, CutMidBody, Stall, Empty, Slow, StallNearEnd };

// What a flaky service does to one request instead of answering it.
// TooManyRequests: a 429 with the "Retry-After" of SetRetryAfter.
enum class Flake { None, ServerError, Drop, TooManyRequests };

struct RecordedRequest {
  std::string target;  // path and query as sent
  httplib::Headers headers;
  std::chrono::steady_clock::time_point arrived;
  std::string Header(const std::string& name) const;
};

class FakeVidlarkService {
 public:
  FakeVidlarkService();

  void SetVideos(std::vector<FakeVideo> videos);
  // A list answer of its own for the n-th list request (from 0); nullopt keeps
  // the ordinary answer.
  void SetListOverride(std::function<std::optional<std::string>(int n)> override);
  void SetMediaFault(const std::string& id, MediaFault fault);
  // Media answers carry a strong ETag (the video's id), so that a cut one can be resumed.
  void SetMediaEtags(bool on);
  // Decides per request, from its target and how often that target was asked
  // for before (from 0), whether it gets a 503 or a dropped connection.
  void SetFlaky(std::function<Flake(const std::string& target, int attempt)> flaky);
  // The "Retry-After" value of a TooManyRequests answer (none when empty).
  void SetRetryAfter(std::string value);
  // Every answer begins this long after its request arrived, as over a distant link.
  void SetAnswerDelay(std::chrono::milliseconds delay);

  std::string base() const { return server_.base(); }
  std::vector<RecordedRequest> requests() const;
  std::vector<std::string> targets(const std::string& prefix) const;

  // The media URL of a video as list items carry it, before the cut at "&line".
  std::string MediaUrl(const std::string& id) const;

 private:
  std::string ListBody(const httplib::Request& request);
  static std::string Unquoted(const std::string& id);

  LocalServer server_;
  mutable std::mutex mutex_;
  std::vector<FakeVideo> videos_;
  std::function<std::optional<std::string>(int)> listOverride_;
  std::map<std::string, MediaFault> faults_;
  std::function<Flake(const std::string&, int)> flaky_;
  std::map<std::string, int> attempts_;
  std::string retryAfter_;
  bool mediaEtags_ = false;
  std::chrono::milliseconds answerDelay_{0};
  // True when the request was spoiled by the flaky rule (the answer is set).
  bool Spoil(const httplib::Request& request, httplib::Response& response);
  std::vector<RecordedRequest> requests_;
  int listRequests_ = 0;
};

}  // namespace vidlark::testing

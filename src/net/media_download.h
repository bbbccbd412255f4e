// The download of a video's media file: a plain GET streamed into a file,
// with progress, pause and cancel, that tells whether the whole body arrived.
// A transfer cut earlier may go on where it broke off, asked with "Range" and
// "If-Range" so that a file that changed meanwhile comes whole instead.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "net/no_answer.h"
#include "util/run_control.h"
#include "util/text.h"

namespace vidlark {

class SharedRateLimit;

struct MediaDownloadProgress {
  std::uint64_t received = 0;          // of the whole file, a resumed part included
  std::optional<std::uint64_t> total;  // when the server announced a length
  std::uint64_t resumedFrom = 0;       // of `received`, what was held before this answer
};

// Where the body goes. The sink learns where in the file an answer's body
// begins before its first byte: 0 for a whole file, or the offset a resume
// asked for when the server agreed.
struct MediaDownloadResult;
class MediaSink {
 public:
  virtual ~MediaSink() = default;
  // The answer's body begins at byte `offset` of the file: the sink drops
  // whatever it holds from there on. `answer` has what the header lines said
  // (status, total, validator). False when the sink cannot.
  virtual bool StartAt(std::uint64_t offset, const MediaDownloadResult& answer) = 0;
  virtual bool Write(const char* data, std::size_t size) = 0;
};

// A transfer that goes on from `offset`, asked only when the first answer
// gave a strong validator: "Range: bytes=offset-" with "If-Range: validator".
struct MediaResume {
  std::uint64_t offset = 0;
  std::string validator;    // a strong ETag, or a Last-Modified date
  std::uint64_t total = 0;  // the whole file's length, as first announced
};

struct MediaDownloadSettings {
  // A transfer that receives nothing for this long is ended.
  std::chrono::milliseconds stallLimit{60000};
  // One that receives less than `minimumRate` bytes a second over each
  // `rateWindow` is ended too: a trickle would hold the job for ever.
  std::uint64_t minimumRate = 1024;
  std::chrono::milliseconds rateWindow{60000};
  std::chrono::milliseconds connectLimit{60000};
  // One more certificate authority to trust besides the system's (PEM text).
  std::string trustedAuthority;
  std::function<void(const MediaDownloadProgress&)> progress;
  // One cap on the bytes a second of all the transfers that share it; none: no cap.
  SharedRateLimit* rateLimit = nullptr;
};

enum class MediaDownloadOutcome {
  Complete,   // a 2xx answer whose whole body was written
  Failed,     // no answer, an error status, a broken or short body, a failed write, an empty URL
  Cancelled,  // the run control was cancelled
};

struct MediaDownloadResult {
  MediaDownloadOutcome outcome = MediaDownloadOutcome::Failed;
  std::int32_t status = 0;
  std::uint64_t bytesWritten = 0;  // by this answer
  // Where this answer's body began in the file: the resume's offset for a 206
  // that fits, else 0.
  std::uint64_t bodyOffset = 0;
  // The whole file's length: the Content-Range total of a 206, else the
  // Content-Length of a 2xx.
  std::optional<std::uint64_t> total;
  // What a later resume can send as "If-Range": the answer's strong ETag, or
  // its Last-Modified when that is at least a second older than its Date;
  // empty when the answer had neither (a weak ETag never counts).
  std::string validator;
  // A 206 that did not continue the file where the resume asked: dropped.
  bool rangeMismatch = false;
  // Whether the server announced the body's length; without one, a body ended
  // by a closed connection cannot be told from a cut one.
  bool lengthAnnounced = false;
  std::uint64_t announcedLength = 0;
  // Why no whole answer came (a status is an answer, not a failure here).
  NoAnswer failure;
  // What the server's "Retry-After" asked for, on an answer that honours one (HonoursRetryAfter).
  std::optional<std::chrono::seconds> retryAfter;
};

// GETs `url` as an old desktop browser would (HTTP/1.0, no cookies, no referrer,
// the proxy of CurrentProxyChoice, redirects followed) and writes the body to `sink` as it arrives.
// A paused `control` halts the transfer in the middle; a cancelled one ends it.
// With `resume`, asks for the rest of the file only: a 206 that starts at its
// offset and has its total continues the sink; a 200 is the whole file (the
// sink starts over); any other 206 is dropped (`rangeMismatch`).
MediaDownloadResult DownloadMedia(const Text& url, MediaSink& sink, const std::optional<MediaResume>& resume,
                                  const MediaDownloadSettings& settings = {},
                                  const RunControl* control = RunControl::Current());

// The same for a stream, from the file's first byte.
MediaDownloadResult DownloadMedia(const Text& url, std::ostream& sink, const MediaDownloadSettings& settings = {},
                                  const RunControl* control = RunControl::Current());

// The strong validator of an answer's header values, as `validator` above.
std::string StrongValidator(std::string_view etag, std::string_view lastModified, std::string_view date);

// "bytes FIRST-LAST/TOTAL" of a Content-Range; nothing for any other form.
struct ContentRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::uint64_t total = 0;
};
std::optional<ContentRange> ParseContentRange(std::string_view value);

}  // namespace vidlark

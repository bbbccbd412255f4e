#include "net/media_download.h"

#include <curl/curl.h>

#include <charconv>
#include <memory>

#include "net/curl_transfer.h"
#include "net/http_request.h"
#include "net/rate_limit.h"
#include "net/retry_after.h"

namespace vidlark {
namespace {

constexpr long kReceiveBufferBytes = 512L * 1024;

// The first value of a header of the last answer (after redirects); empty when it has none.
std::string AnswerHeader(CURL* easy, const char* name) {
  struct curl_header* header = nullptr;
  if (curl_easy_header(easy, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK || header == nullptr) return {};
  return header->value;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool ReadNumber(std::string_view text, std::uint64_t& number) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

// A stream as a sink: a file from its first byte, never resumed.
class StreamSink : public MediaSink {
 public:
  explicit StreamSink(std::ostream& out) : out_(out) {}
  bool StartAt(std::uint64_t offset, const MediaDownloadResult&) override { return offset == 0; }
  bool Write(const char* data, std::size_t size) override {
    out_.write(data, static_cast<std::streamsize>(size));
    return static_cast<bool>(out_);
  }

 private:
  std::ostream& out_;
};

struct Transfer {
  CURL* easy;
  MediaSink* sink;
  const std::optional<MediaResume>* resume;
  const MediaDownloadSettings* settings;
  const RunControl* control;
  MediaDownloadResult* result;
  bool bodyStarted = false;
  bool cancelled = false;
  bool failed = false;
};

// Decides, once the answer's header lines are in, where its body goes in the
// file; false when it is no body to keep.
bool StartBody(Transfer& transfer) {
  transfer.bodyStarted = true;
  MediaDownloadResult& result = *transfer.result;
  CURL* easy = transfer.easy;
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  // An error page is no video: stop at once instead of storing it.
  if (status < 200 || status > 299) return false;
  result.validator =
      StrongValidator(AnswerHeader(easy, "ETag"), AnswerHeader(easy, "Last-Modified"), AnswerHeader(easy, "Date"));
  const std::optional<MediaResume>& resume = *transfer.resume;
  if (status == 206) {
    // Only the part asked for, of the file first seen, continues it.
    std::optional<ContentRange> range = ParseContentRange(AnswerHeader(easy, "Content-Range"));
    if (!resume || !range || range->first != resume->offset || range->total != resume->total) {
      result.rangeMismatch = true;
      return false;
    }
    result.bodyOffset = resume->offset;
    result.total = range->total;
  } else {
    curl_off_t length = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length >= 0) result.total = static_cast<std::uint64_t>(length);
  }
  result.status = static_cast<std::int32_t>(status);
  return transfer.sink->StartAt(result.bodyOffset, result);
}

// Runs inside libcurl's C frames: nothing may unwind through it, so a failure
// (of the sink or of the progress callback) ends the transfer instead.
size_t WriteBody(char* data, size_t size, size_t count, void* user) noexcept try {
  auto* transfer = static_cast<Transfer*>(user);
  size_t bytes = size * count;
  // A pause holds the transfer right here, mid-body: the server's sending
  // stalls on the full connection until the job resumes.
  if (transfer->control != nullptr && !transfer->control->WaitWhilePaused()) {
    transfer->cancelled = true;
    return 0;
  }
  if (!transfer->bodyStarted && !StartBody(*transfer)) return 0;
  if (!transfer->sink->Write(data, bytes)) return 0;
  MediaDownloadResult& result = *transfer->result;
  result.bytesWritten += bytes;
  if (SharedRateLimit* limit = transfer->settings->rateLimit) {
    if (!limit->Take(bytes, transfer->control)) {
      transfer->cancelled = true;
      return 0;
    }
  }
  if (transfer->settings->progress) {
    MediaDownloadProgress progress;
    progress.received = result.bodyOffset + result.bytesWritten;
    progress.total = result.total;
    progress.resumedFrom = result.bodyOffset;
    transfer->settings->progress(progress);
  }
  return bytes;
} catch (...) {
  static_cast<Transfer*>(user)->failed = true;
  return 0;
}

}  // namespace

std::string StrongValidator(std::string_view etag, std::string_view lastModified, std::string_view date) {
  etag = Trimmed(etag);
  // "W/" marks a weak ETag, which may stay the same while the bytes change.
  if (etag.size() >= 2 && etag.front() == '"' && etag.back() == '"') return std::string(etag);
  lastModified = Trimmed(lastModified);
  std::optional<std::chrono::system_clock::time_point> modified = ParseHttpDate(lastModified);
  std::optional<std::chrono::system_clock::time_point> answered = ParseHttpDate(date);
  // A file changed within the second of the answer could change again within
  // that second, unseen by a date of whole seconds.
  if (!modified || !answered || *answered - *modified < std::chrono::seconds(1)) return {};
  return std::string(lastModified);
}

std::optional<ContentRange> ParseContentRange(std::string_view value) {
  value = Trimmed(value);
  if (!value.starts_with("bytes ")) return std::nullopt;
  value.remove_prefix(6);
  size_t dash = value.find('-');
  size_t slash = value.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) return std::nullopt;
  ContentRange range;
  if (!ReadNumber(value.substr(0, dash), range.first) ||
      !ReadNumber(value.substr(dash + 1, slash - dash - 1), range.last) ||
      !ReadNumber(value.substr(slash + 1), range.total)) {
    return std::nullopt;
  }
  if (range.first > range.last || range.last >= range.total) return std::nullopt;
  return range;
}

MediaDownloadResult DownloadMedia(const Text& url, std::ostream& sink, const MediaDownloadSettings& settings,
                                  const RunControl* control) {
  StreamSink stream(sink);
  MediaDownloadResult result = DownloadMedia(url, stream, std::nullopt, settings, control);
  sink.flush();
  if (!sink && result.outcome == MediaDownloadOutcome::Complete) result.outcome = MediaDownloadOutcome::Failed;
  return result;
}

MediaDownloadResult DownloadMedia(const Text& url, MediaSink& sink, const std::optional<MediaResume>& resume,
                                  const MediaDownloadSettings& settings, const RunControl* control) {
  MediaDownloadResult result;
  if (url.empty()) return result;
  std::string wire = WireUrl(url);
  if (wire.empty()) return result;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(NewEasyHandle(), &curl_easy_cleanup);
  if (!easy) return result;
  CURL* h = easy.get();

  curl_easy_setopt(h, CURLOPT_URL, wire.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  curl_easy_setopt(h, CURLOPT_USERAGENT, "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
  // HTTP/1.0 closes after every answer unless asked otherwise: asking keeps one
  // connection per host for a whole job. libcurl reuses it only when the
  // server agreed and announced the body's length.
  curl_slist* lines = curl_slist_append(curl_slist_append(nullptr, "Accept: */*"), "Connection: Keep-Alive");
  std::string range;
  if (resume && resume->offset > 0 && !resume->validator.empty()) {
    // The validator came from a server's header line; one with a line break
    // in it would be two lines here, and is never sent.
    if (resume->validator.find_first_of("\r\n") == std::string::npos) {
      range = std::to_string(resume->offset) + "-";
      lines = curl_slist_append(lines, ("If-Range: " + resume->validator).c_str());
    }
  }
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(lines, &curl_slist_free_all);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (!range.empty()) curl_easy_setopt(h, CURLOPT_RANGE, range.c_str());
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, ClampToLong(settings.connectLimit.count()));
  // Fewer, larger hand-overs from libcurl's default of 16 KiB; under a rate
  // cap, pieces small enough that each wait for the cap stays short.
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE,
                   settings.rateLimit != nullptr ? settings.rateLimit->BufferBytes() : kReceiveBufferBytes);
  if (!settings.trustedAuthority.empty()) TrustCertificateAuthority(h, settings.trustedAuthority);

  Transfer transfer{h, &sink, &resume, &settings, control, &result};
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);

  TransferLimits limits;
  limits.stall = settings.stallLimit;
  limits.minimumRate = settings.minimumRate;
  limits.rateWindow = settings.rateWindow;
  CURLcode code = PerformTransfer(h, control, limits, &result.failure);

  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  result.status = static_cast<std::int32_t>(status);
  // An answer with an empty body never reached the write callback.
  if (code == CURLE_OK && !transfer.bodyStarted && !StartBody(transfer)) transfer.failed = true;
  curl_off_t length = -1;
  curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  result.lengthAnnounced = length >= 0;
  if (length >= 0) result.announcedLength = static_cast<std::uint64_t>(result.bodyOffset + length);
  // Our own callback ended these: an error status stops the body, and so does the sink.
  if (code == CURLE_WRITE_ERROR) result.failure = NoAnswer();
  result.retryAfter = RetryAfterFor(result.status, AnswerHeader(h, "Retry-After"), std::chrono::system_clock::now());
  if (code == CURLE_ABORTED_BY_CALLBACK || transfer.cancelled) {
    result.outcome = MediaDownloadOutcome::Cancelled;
  } else if (code == CURLE_OK && !transfer.failed && status >= 200 && status <= 299 && !result.rangeMismatch) {
    // libcurl itself fails a body shorter than its Content-Length or a broken chunked body.
    result.outcome = MediaDownloadOutcome::Complete;
  }
  return result;
}

}  // namespace vidlark

/*
 * Fetches one page through HostWaits, keeping the last try's body, status, failure and a trimmed
 * content type, and turns a fetch into a FailureReason.
 */
#include "job/page_fetch.h"

#include "net/retry_after.h"
#include "net/web_request.h"

namespace vidlark {
namespace {

std::string ContentTypeOf(const Text& headers) {
  std::string type;
  for (char c : FindHeaderValue(headers, "Content-Type")) {
    // Parameters are cut off and the length is capped, so "text/html; charset=utf-8" becomes
    // "text/html".
    if (c == ';' || type.size() == 60) break;
    if (c >= 0x20 && c < 0x7F) type.push_back(c);
  }
  return std::string(TrimSpaces(type));
}

}  // namespace

FetchedPage FetchPage(HostWaits& hostWaits, const Text& url, const Text& headerLines) {
  FetchedPage fetched;
  // Each try overwrites the fetched fields, so the last try's answer is the one returned.
  bool finished = hostWaits.Try(url, -1, RequestKind::Page, [&] {
    WebRequestOptions options;
    options.HeaderLines = headerLines;
    fetched.body = WebRequest(url, options);
    fetched.status = options.Status;
    fetched.failure = options.Failure;
    fetched.contentType = ContentTypeOf(options.ResponseHeaders);
    AttemptResult attempt{
        options.Status, true,
        RetryAfterInHeaders(options.Status, options.ResponseHeaders, std::chrono::system_clock::now())};
    return TryOutcome{WorthAnotherTry(attempt), attempt.retryAfter, false, options.Status};
  });
  // A wait or retry that did not finish leaves an empty body.
  if (!finished) fetched.body.clear();
  return fetched;
}

FailureReason RequestFailure(const FetchedPage& fetched) {
  FailureReason reason;
  // A missing answer takes precedence over any status; any 2xx status leaves the reason at its
  // default.
  if (fetched.failure) {
    reason = FailureReason::Of(FailureReason::Kind::NoAnswer);
    reason.noAnswer = fetched.failure;
  } else if (fetched.status < 200 || fetched.status > 299) {
    reason = FailureReason::Of(FailureReason::Kind::HttpStatus);
    reason.status = fetched.status;
  }
  return reason;
}

}  // namespace vidlark

#include "net/retry_after.h"

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <charconv>

#include "net/web_request.h"

namespace vidlark {

std::optional<std::chrono::system_clock::time_point> ParseHttpDate(std::string_view value) {
  // The form HTTP dates take, always in GMT; RFC 2822 reads it with the zone as an offset.
  QString text = QString::fromLatin1(value.data(), static_cast<qsizetype>(value.size())).trimmed();
  if (text.endsWith(" GMT") || text.endsWith(" UTC")) text = text.chopped(4) + " +0000";
  QDateTime date = QDateTime::fromString(text, Qt::RFC2822Date);
  if (!date.isValid()) return std::nullopt;
  // A server's date may lie centuries away, beyond what the clock holds
  // (about 292 years either side of 1970 in nanoseconds): held at its ends,
  // and never before 1970, so that a time from now to it never overflows.
  using Clock = std::chrono::system_clock;
  const qint64 latest =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max().time_since_epoch()).count() - 1;
  qint64 milliseconds = std::clamp<qint64>(date.toMSecsSinceEpoch(), 0, latest);
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(milliseconds)));
}

std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view value, std::chrono::system_clock::time_point now) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
    value.remove_suffix(1);
  if (value.empty()) return std::nullopt;
  if (value.find_first_not_of("0123456789") == std::string_view::npos) {
    long long seconds = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // Beyond any bound the job keeps, but a number all the same.
    if (error == std::errc::result_out_of_range) return std::chrono::seconds::max();
    return std::chrono::seconds(seconds);
  }
  std::optional<std::chrono::system_clock::time_point> at = ParseHttpDate(value);
  if (!at) return std::nullopt;
  return std::max(std::chrono::seconds(0), std::chrono::ceil<std::chrono::seconds>(*at - now));
}

bool HonoursRetryAfter(std::int32_t status) { return status == 429 || status == 503; }

std::optional<std::chrono::seconds> RetryAfterFor(std::int32_t status, std::string_view value,
                                                  std::chrono::system_clock::time_point now) {
  if (!HonoursRetryAfter(status) || value.empty()) return std::nullopt;
  return ParseRetryAfter(value, now);
}

std::optional<std::chrono::seconds> RetryAfterInHeaders(std::int32_t status, const Text& headerLines,
                                                        std::chrono::system_clock::time_point now) {
  return RetryAfterFor(status, FindHeaderValue(headerLines, "Retry-After"), now);
}

}  // namespace vidlark

#include "util/timestamp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

#include "util/script_number.h"

namespace vidlark {
namespace {

DateTime Epoch() { return CalendarToDateTime(1970, 1, 1, 8, 0, 0); }

Text TwoDigits(int value) {
  Text text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

// The date text of a millisecond Unix time in the machine's local time, in the
// form the script language's dates give (day and month without leading zeros).
Text MillisecondsToLocalText(double milliseconds) {
  // Dates end 8.64e15 ms either side of the epoch; beyond that they are invalid.
  if (!std::isfinite(milliseconds) || std::fabs(milliseconds) > 8.64e15) return Text();
  auto ms = static_cast<long long>(std::trunc(milliseconds));
  long long seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
#ifdef _WIN32
  if (localtime_s(&local, &when) != 0) return Text();
#else
  if (localtime_r(&when, &local) == nullptr) return Text();
#endif
  return std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-" +
         std::to_string(local.tm_mday) + " " + TwoDigits(local.tm_hour) + ":" + TwoDigits(local.tm_min) + ":" +
         TwoDigits(local.tm_sec);
}

// A decimal integer read as the C library reads one: leading blanks, one sign,
// digits up to the first other byte; no number reads 0.
long long ReadLeadingInteger(std::string_view text) {
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string_view::npos) return 0;
  bool negative = text[i] == '-';
  if (text[i] == '+' || text[i] == '-') ++i;
  // from_chars would take a second sign itself: only digits may follow.
  if (i == text.size() || text[i] < '0' || text[i] > '9') return 0;
  long long value = 0;
  std::from_chars(text.data() + i, text.data() + text.size(), value);
  return negative ? -value : value;
}

}  // namespace

Text TimestampToText(const Text& timestamp) {
  if (timestamp.size() == 10) {
    long long seconds = ReadLeadingInteger(timestamp);
    DateTime t = Epoch() + static_cast<double>(seconds) / 86400.0;
    return FormatDateTime(t, "yyyy-M-dd ", UsesTwentyFourHourClock() ? "HH:mm:ss" : "hh:mm:ss");
  }
  std::optional<double> milliseconds = ParseScriptNumber(timestamp);
  if (!milliseconds) return Text();
  return MillisecondsToLocalText(*milliseconds);
}

Text DateTimeToTimestamp(std::optional<DateTime> time, bool tenDigits) {
  DateTime t = time.value_or(CurrentLocalDateTime());
  CalendarFields fields;
  DateTimeToCalendar(t, fields);
  Text milliseconds = std::to_string(fields.millisecond);
  while (milliseconds.size() < 3) milliseconds = "0" + milliseconds;
  double seconds = std::trunc((t - Epoch()) * 86400.0 + 5.787037037037037e-6);
  // Held in a signed 32-bit integer: times beyond its range stop at its ends.
  if (!(seconds >= -2147483648.0)) seconds = -2147483648.0;
  if (seconds > 2147483647.0) seconds = 2147483647.0;
  Text full = std::to_string(static_cast<std::int32_t>(seconds)) + milliseconds;
  return tenDigits ? LeftBytes(full, 10) : full;
}

std::int64_t DateTimeToUnixSeconds(DateTime time) {
  double seconds = std::trunc((time - Epoch()) * 86400.0 + 5.787037037037037e-6);
  if (!std::isfinite(seconds)) return 0;
  return static_cast<std::int64_t>(std::clamp(seconds, -9.0e15, 9.0e15));
}

}  // namespace vidlark

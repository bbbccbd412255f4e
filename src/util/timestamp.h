// Conversion between Unix-time texts, DateTime values and local date-time texts.
// The seconds paths treat local time as eight hours ahead of UTC whatever the
// machine's time zone: the Unix epoch is 1970-01-01 08:00:00 local time.
#pragma once

#include <cstdint>
#include <optional>

#include "util/calendar.h"
#include "util/clock_locale.h"
#include "util/date_picture.h"
#include "util/text.h"

namespace vidlark {

// "1504681200" gives "2017-9-06 15:00:00" (24-hour clock); a text of any other
// length is read as milliseconds in the machine's local time ("2017-9-6 15:00:00").
Text TimestampToText(const Text& timestamp);

// Unix-time text of `time` (absent: now): thirteen digits, or the first ten
// characters with `tenDigits`.
Text DateTimeToTimestamp(std::optional<DateTime> time = std::nullopt, bool tenDigits = false);

// The Unix time of `time` in whole seconds (truncated toward zero), as a
// number with no 32-bit bound, for comparing times as numbers.
std::int64_t DateTimeToUnixSeconds(DateTime time);

}  // namespace vidlark

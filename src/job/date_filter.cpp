/*
 * Compares a publish time in Unix seconds with the start of the chosen day.
 */
#include "job/date_filter.h"

#include "util/timestamp.h"

namespace vidlark {

DateVerdict JudgeByDate(std::optional<DateTime> chosen, std::optional<std::int64_t> publishSeconds) {
  if (!chosen) return DateVerdict::Keep;
  CalendarFields day;
  // The chosen time is cut back to 00:00 of its day, so a video published at 09:00 on a day chosen
  // at 15:30 is still kept. If the conversion fails, the time is used as it is.
  const DateTime midnight =
      DateTimeToCalendar(*chosen, day) ? CalendarToDateTime(day.year, day.month, day.day) : *chosen;
  if (!publishSeconds) return DateVerdict::Unknown;
  return *publishSeconds < DateTimeToUnixSeconds(midnight) ? DateVerdict::Older : DateVerdict::Keep;
}

}  // namespace vidlark

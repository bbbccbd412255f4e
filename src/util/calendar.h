// DateTime values (days since 1899-12-30 00:00, the fraction being the time of
// day) and the calendar fields they stand for, in the proleptic Gregorian
// calendar; and the current local date and time.
#pragma once

#include <ctime>

namespace vidlark {

// Days since 1899-12-30 00:00, the fraction being the time of day.
using DateTime = double;

struct CalendarFields {
  int year = 0;
  int month = 0;      // 1 to 12
  int dayOfWeek = 0;  // 0 Sunday .. 6 Saturday
  int day = 0;        // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// Breaks a DateTime into calendar fields, rounded to the millisecond so that no
// second is lost to floating-point error. Fails outside the years 100 to 9999.
bool DateTimeToCalendar(DateTime time, CalendarFields& fields);
// A day past the month's end counts on into the next month.
DateTime CalendarToDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// The current local date and time in whole seconds.
DateTime CurrentLocalDateTime();

// Replaces the wall clock that CurrentLocalDateTime reads (nullptr restores
// the system's), so that tests can move time on without waiting for it.
using WallClock = std::time_t (*)();
void SetWallClock(WallClock clock);

}  // namespace vidlark

#include "util/calendar.h"

#include <atomic>
#include <chrono>
#include <cmath>

namespace vidlark {
namespace {

using std::chrono::days;
using std::chrono::sys_days;

constexpr long long kMillisecondsPerDay = 86400000LL;
// The day DateTime counts from.
constexpr sys_days kDayZero = sys_days{std::chrono::year{1899} / std::chrono::December / 30};
// The oldest and newest DateTime the conversion accepts: years 100 to 9999.
constexpr double kOldestDateTime = -657434.0;
constexpr double kNewestDateTime = 2958466.0;

std::atomic<WallClock> wallClock{nullptr};

}  // namespace

bool DateTimeToCalendar(DateTime time, CalendarFields& fields) {
  if (!std::isfinite(time) || time < kOldestDateTime || time >= kNewestDateTime) return false;
  // The day part counts whole days; the fraction is the time of day, also for
  // dates before 1899-12-30, where it is taken without its sign.
  double whole = std::trunc(time);
  auto dayIndex = static_cast<long long>(whole);
  auto ms = static_cast<long long>(std::llround(std::fabs(time - whole) * kMillisecondsPerDay));
  if (ms >= kMillisecondsPerDay) {
    ms -= kMillisecondsPerDay;
    ++dayIndex;
  }
  sys_days day = kDayZero + days{dayIndex};
  std::chrono::year_month_day date{day};
  if (int year = static_cast<int>(date.year()); year < 100 || year > 9999) return false;
  fields.year = static_cast<int>(date.year());
  fields.month = static_cast<int>(static_cast<unsigned>(date.month()));
  fields.day = static_cast<int>(static_cast<unsigned>(date.day()));
  fields.dayOfWeek = static_cast<int>(std::chrono::weekday{day}.c_encoding());
  std::chrono::hh_mm_ss clock{std::chrono::milliseconds{ms}};
  fields.hour = static_cast<int>(clock.hours().count());
  fields.minute = static_cast<int>(clock.minutes().count());
  fields.second = static_cast<int>(clock.seconds().count());
  fields.millisecond = static_cast<int>(clock.subseconds().count());
  return true;
}

DateTime CalendarToDateTime(int year, int month, int day, int hour, int minute, int second) {
  // A month beyond 1 to 12 counts on into the years either side; a day beyond
  // the month's last counts on from its first, as sys_days does for a valid
  // year and month.
  int monthsFromZero = month - 1;
  int yearsOver = monthsFromZero >= 0 ? monthsFromZero / 12 : -((11 - monthsFromZero) / 12);
  year += yearsOver;
  month = monthsFromZero - yearsOver * 12 + 1;
  sys_days date =
      sys_days{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} / 1} + days{day - 1};
  auto whole = static_cast<double>((date - kDayZero).count());
  return whole + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

DateTime CurrentLocalDateTime() {
  WallClock clock = wallClock.load();
  std::time_t now = clock ? clock() : std::time(nullptr);
  std::tm local{};
  // The local zone needs the C library: this standard library has no current_zone.
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return CalendarToDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                            local.tm_sec);
}

void SetWallClock(WallClock clock) { wallClock.store(clock); }

}  // namespace vidlark

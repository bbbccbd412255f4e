/*
 * Tests the timestamp conversions under a time zone and a clock preference that each test sets
 * itself. TimeZone swaps TZ, ClockLocale replaces the locale reader, and SetWallClock supplies a
 * fake current time. A ten-character input is read as seconds and shown at UTC+8 whatever the
 * machine's zone. Inputs of any other length are read as milliseconds in local time. The remaining
 * tests show how a DateTime, a count of days held in a double, is broken into fields and
 * formatted. Each override is undone before its test ends, so later tests see the machine's real
 * settings.
 */
#include "util/timestamp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>

namespace vidlark {
namespace {

// Sets the machine's time zone for one test and restores it afterwards.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", zone, 1);
    // tzset makes the C library read TZ again; without it, local-time conversions would keep using
    // the old zone.
    tzset();
  }
  ~TimeZone() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

// Forces the locale's clock answer for one test.
class ClockLocale {
 public:
  explicit ClockLocale(bool twentyFour) {
    // Two distinct lambda types have no common type for the conditional operator, so unary + turns
    // each one into a plain function pointer.
    SetClockLocaleReader(twentyFour ? +[] { return true; } : +[] { return false; });
  }
  ~ClockLocale() { SetClockLocaleReader(nullptr); }
};

TEST(TimestampToText, SecondsPathIgnoresTheMachinesTimeZone) {
  for (const char* zone : {"UTC0", "CST-8", "EST5EDT"}) {
    TimeZone tz(zone);
    {
      ClockLocale clock(true);
      EXPECT_EQ(TimestampToText("1504681200"), "2017-9-06 15:00:00") << zone;
      // Zero seconds is shown as 08:00:00 because this path shows UTC+8 in every zone tried.
      EXPECT_EQ(TimestampToText("0000000000"), "1970-1-01 08:00:00") << zone;
      EXPECT_EQ(TimestampToText("1504627199"), "2017-9-05 23:59:59") << zone;
      EXPECT_EQ(TimestampToText("        15"), "1970-1-01 08:00:15") << zone;
      // 1234 seconds is 20 minutes 34 seconds, and adding the eight hours gives 08:20:34.
      EXPECT_EQ(TimestampToText("1234x67890"), "1970-1-01 08:20:34") << zone;  // reading stops at "x"
      EXPECT_EQ(TimestampToText("abcdefghij"), "1970-1-01 08:00:00") << zone;
      EXPECT_EQ(TimestampToText("-000000001"), "1970-1-01 07:59:59") << zone;
      EXPECT_EQ(TimestampToText("+-00000005"), "1970-1-01 08:00:00") << zone;  // one sign only
    }
    {
      ClockLocale clock(false);
      EXPECT_EQ(TimestampToText("1504681200"), "2017-9-06 03:00:00") << zone;
      // 1504627200 is midnight at UTC+8, which a twelve-hour clock writes as 12.
      EXPECT_EQ(TimestampToText("1504627200"), "2017-9-06 12:00:00") << zone;
    }
  }
}

TEST(TimestampToText, MillisecondPathUsesLocalTime) {
  ClockLocale clock(true);
  {
    TimeZone tz("CST-8");
    EXPECT_EQ(TimestampToText("1504681200000"), "2017-9-6 15:00:00");
    EXPECT_EQ(TimestampToText(""), "1970-1-1 08:00:00");  // blank reads 0
    EXPECT_EQ(TimestampToText("  1504681200000 "), "2017-9-6 15:00:00");
    // 999999999 ms is 11 days 13:46:39 after the epoch. UTC+8 adds 8 hours, which gives 21:46:39
    // on day 12.
    EXPECT_EQ(TimestampToText("999999999"), "1970-1-12 21:46:39");  // nine digits: milliseconds
    EXPECT_EQ(TimestampToText("1.5e12"), "2017-7-14 10:40:00");
    EXPECT_EQ(TimestampToText("0x10"), "1970-1-1 08:00:00");
    EXPECT_EQ(TimestampToText("-1"), "1970-1-1 07:59:59");
  }
  {
    TimeZone tz("UTC0");
    EXPECT_EQ(TimestampToText("1504681200000"), "2017-9-6 07:00:00");
  }
  // Trailing text, non-finite values and 9e15 all give an empty string. The seconds path differs:
  // it just stops reading at the first non-digit.
  for (const char* notANumber : {"NaN", "12ab", "1504681200000x", "Infinity", "9e15", "0x", "1e", "."}) {
    EXPECT_EQ(TimestampToText(notANumber), "") << notANumber;
  }
}

TEST(DateTimeToTimestamp, ConvertsLocalDates) {
  DateTime day = CalendarToDateTime(2017, 9, 6);
  EXPECT_EQ(DateTimeToTimestamp(day, true), "1504627200");
  EXPECT_EQ(DateTimeToTimestamp(day, false), "1504627200000");
  EXPECT_EQ(DateTimeToTimestamp(day), "1504627200000");
  DateTime epoch = CalendarToDateTime(1970, 1, 1, 8, 0, 0);
  EXPECT_EQ(DateTimeToTimestamp(epoch, false), "0000");
  EXPECT_EQ(DateTimeToTimestamp(epoch, true), "0000");
  EXPECT_EQ(DateTimeToTimestamp(CalendarToDateTime(1970, 1, 1, 8, 0, 1), true), "1000");
  // Every second of a day survives the round trip through a double.
  for (int second = 0; second < 86400; second += 7) {
    // Adding seconds/86400 to a DateTime moves it by that many seconds. Stepping by 7 keeps the
    // loop to about 12,000 checks, and ASSERT stops at the first mismatch.
    DateTime t = epoch + (1504627200.0 + second) / 86400.0;
    ASSERT_EQ(DateTimeToTimestamp(t, true), std::to_string(1504627200 + second));
  }
}

// The wall clock as a test sets it.
std::atomic<std::time_t> testNow{0};

TEST(DateTimeToTimestamp, WithoutATimeUsesNow) {
  testNow = std::time(nullptr);
  // Unary + makes the lambda a plain function pointer, which cannot capture anything, so the fake
  // clock lives in the global testNow.
  SetWallClock(+[] { return testNow.load(); });
  Text first = DateTimeToTimestamp(std::nullopt, true);
  ++testNow;  // a second later
  Text second = DateTimeToTimestamp(std::nullopt, true);
  SetWallClock(nullptr);
  EXPECT_EQ(std::stoll(second) - std::stoll(first), 1) << first << " " << second;
  // The system's clock again: now, within the few seconds the test takes.
  EXPECT_LE(std::abs(std::stoll(DateTimeToTimestamp(std::nullopt, true)) - std::stoll(second)), 5);
  // With no arguments the result is milliseconds taken from a whole-second clock: thirteen digits
  // ending in 000.
  EXPECT_EQ(DateTimeToTimestamp().size(), 13u);
  EXPECT_EQ(DateTimeToTimestamp().substr(10), "000");
}

TEST(CalendarFields, BreakDateTimesApart) {
  CalendarFields f;
  ASSERT_TRUE(DateTimeToCalendar(CalendarToDateTime(2017, 9, 6, 15, 0, 1), f));
  EXPECT_EQ(f.year, 2017);
  EXPECT_EQ(f.month, 9);
  EXPECT_EQ(f.day, 6);
  EXPECT_EQ(f.dayOfWeek, 3);  // a Wednesday
  EXPECT_EQ(f.hour, 15);
  EXPECT_EQ(f.second, 1);
  // Hour 6 is a quarter day counted forward, not the 18:00 that counting back from day 0 would
  // give.
  ASSERT_TRUE(DateTimeToCalendar(-0.25, f));  // before 1899-12-30 the fraction is taken without its sign
  EXPECT_EQ(f.day, 30);
  EXPECT_EQ(f.hour, 6);
  ASSERT_TRUE(DateTimeToCalendar(0.99999999999, f));  // rounds into the next day
  EXPECT_EQ(f.day, 31);
  EXPECT_EQ(f.hour, 0);
  // Values far outside the supported range, and NaN, are rejected with false.
  EXPECT_FALSE(DateTimeToCalendar(3e6, f));
  EXPECT_FALSE(DateTimeToCalendar(-7e5, f));
  EXPECT_FALSE(DateTimeToCalendar(std::numeric_limits<double>::quiet_NaN(), f));
}

TEST(FormatDateTime, WritesPictures) {
  DateTime t = CalendarToDateTime(2017, 9, 5, 14, 3, 27);
  EXPECT_EQ(FormatDateTime(t, "yyyy-M-dd ", "HH:mm:ss"), "2017-9-05 14:03:27");
  EXPECT_EQ(FormatDateTime(t, "yyyy-M-dd ", "hh:mm:ss"), "2017-9-05 02:03:27");
  EXPECT_EQ(FormatDateTime(t, "yy/MM/d", "H.m.s"),
            "17/09/5"
            "14.3.27");
  EXPECT_EQ(FormatDateTime(t, "ab", "HH:mm:ss"), "14:03:27");  // a picture under three bytes writes nothing
  EXPECT_EQ(FormatDateTime(t, "yyyy-M-dd ", ""), "2017-9-05 ");
  // Hour zero in a twelve-hour picture is written as 12.
  EXPECT_EQ(FormatDateTime(CalendarToDateTime(2017, 9, 5, 0, 0, 0), "", "hh:mm:ss"), "12:00:00");
  EXPECT_EQ(FormatDateTime(t, std::string(60, '-'), "HH:mm:ss"), "14:03:27");  // beyond the 50-byte buffer
  // A DateTime out of range formats to an empty string.
  EXPECT_EQ(FormatDateTime(5e6, "yyyy-M-dd ", "HH:mm:ss"), "");
}

TEST(UsesTwentyFourHourClock, ReadsTheLocale) {
  EXPECT_TRUE(LocaleUsesTwentyFourHourClock(std::locale::classic()));
  for (const char* name : {"en_US.UTF-8", "en_US.utf8"}) {
    // Constructing a locale that is not installed throws runtime_error; break stops the loop after
    // the first spelling that exists.
    try {
      EXPECT_FALSE(LocaleUsesTwentyFourHourClock(std::locale(name)));
      break;
    } catch (const std::runtime_error&) {
      // Locale not installed here: the classic answer above still ran.
    }
  }
  ClockLocale twelve(false);
  // The reader set by ClockLocale replaces the locale query, so the answer is false whatever the
  // machine's locale.
  EXPECT_FALSE(UsesTwentyFourHourClock());
}

}  // namespace
}  // namespace vidlark

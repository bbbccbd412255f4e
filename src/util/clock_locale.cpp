#include "util/clock_locale.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <optional>
#include <sstream>

namespace vidlark {
namespace {

bool ReadUserLocaleClockNow() {
  try {
    return LocaleUsesTwentyFourHourClock(std::locale(""));
  } catch (const std::exception&) {
    return LocaleUsesTwentyFourHourClock(std::locale::classic());
  }
}

// Building the user's locale costs more than the rest of a listed row, so its
// answer is kept for a second: a changed setting still shows within that.
bool ReadUserLocaleClock() {
  constexpr std::chrono::seconds kKeepFor{1};
  thread_local std::optional<bool> answer;
  thread_local std::chrono::steady_clock::time_point readAt;
  auto now = std::chrono::steady_clock::now();
  if (!answer || now - readAt >= kKeepFor) {
    answer = ReadUserLocaleClockNow();
    readAt = now;
  }
  return *answer;
}

std::atomic<ClockLocaleReader> clockReader{nullptr};

}  // namespace

bool LocaleUsesTwentyFourHourClock(const std::locale& locale) {
  // Writes 15:00 in the locale's own time format and looks for the hour 15.
  std::tm afternoon{};
  afternoon.tm_year = 117;
  afternoon.tm_mon = 8;
  afternoon.tm_mday = 6;
  afternoon.tm_hour = 15;
  std::ostringstream out;
  out.imbue(locale);
  const auto& writer = std::use_facet<std::time_put<char>>(locale);
  writer.put(std::ostreambuf_iterator<char>(out), out, ' ', &afternoon, 'X');
  return out.str().find("15") != std::string::npos;
}

bool UsesTwentyFourHourClock() {
  ClockLocaleReader reader = clockReader.load();
  return reader ? reader() : ReadUserLocaleClock();
}

void SetClockLocaleReader(ClockLocaleReader reader) { clockReader.store(reader); }

}  // namespace vidlark

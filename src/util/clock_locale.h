// Whether the user's locale writes times on a 24-hour clock: it decides how the
// list and the file names write a publish time.
#pragma once

#include <locale>

namespace vidlark {

// The answer for the user's locale (kept for a second, as reading it is slow).
bool UsesTwentyFourHourClock();
bool LocaleUsesTwentyFourHourClock(const std::locale& locale);

// Replaces the reading of the user's locale (nullptr restores it), so that both
// answers can be exercised on any machine.
using ClockLocaleReader = bool (*)();
void SetClockLocaleReader(ClockLocaleReader reader);

}  // namespace vidlark

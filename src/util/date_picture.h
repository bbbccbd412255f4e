// Writing a DateTime with date and time pictures, as the list's publish time
// and the file names show it.
#pragma once

#include "util/calendar.h"
#include "util/text.h"

namespace vidlark {

// The date part and the time part of `time` written with the pictures
// (yyyy, yy, M, MM, d, dd for dates; H, HH, h, hh, m, mm, s, ss for times; every
// other character literal). A picture shorter than three bytes writes nothing;
// a part longer than 49 bytes is dropped, as the platform's 50-byte buffer would.
Text FormatDateTime(DateTime time, const Text& datePicture, const Text& timePicture);

}  // namespace vidlark

/*
 * Formats a DateTime by splitting it into calendar fields and writing the date picture and the
 * time picture separately, then joining them. Each picture is scanned in runs of one repeated
 * character: runs of a letter the part handles become numbers, and any other run is copied as it
 * stands.
 */
#include "util/date_picture.h"

#include <string_view>

namespace vidlark {
namespace {

// Pads only one-character results with a leading zero: 7 gives "07", while 12 and 2024 stay as
// they are.
Text TwoDigits(int value) {
  Text text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

// Writes one picture; `letters` are the picture letters this part interprets.
Text WritePicture(const Text& picture, const CalendarFields& f, std::string_view letters) {
  Text out;
  size_t pos = 0;
  while (pos < picture.size()) {
    char letter = picture[pos];
    size_t run = 1;
    while (pos + run < picture.size() && picture[pos + run] == letter) ++run;
    // Letters of the other part are literal here too, so "MM" in a time picture is copied
    // unchanged.
    if (letters.find(letter) == std::string_view::npos) {
      out.append(picture, pos, run);
      pos += run;
      continue;
    }
    // Maps 0 and 12 to 12 and the other hours to 1 through 11, so 13 gives 1.
    int hour12 = f.hour % 12 == 0 ? 12 : f.hour % 12;
    // Any run of two or more pads, so "ddd" writes the same as "dd".
    auto number = [&](int value) { out += run >= 2 ? TwoDigits(value) : std::to_string(value); };
    switch (letter) {
      case 'y':
        // Three or more letters write the whole year. For 2005, "y" gives "5" and "yy" gives "05".
        if (run >= 3) {
          out += std::to_string(f.year);
        } else {
          number(f.year % 100);
        }
        break;
      case 'M': number(f.month); break;
      case 'd': number(f.day); break;
      case 'H': number(f.hour); break;
      case 'h': number(hour12); break;
      case 'm': number(f.minute); break;
      case 's': number(f.second); break;
      default: break;
    }
    pos += run;
  }
  // The platform writes each part into a buffer of 50 bytes; a longer one fails.
  return out.size() < 50 ? out : Text();
}

}  // namespace

Text FormatDateTime(DateTime time, const Text& datePicture, const Text& timePicture) {
  CalendarFields fields;
  // A time that cannot be split into fields writes nothing at all.
  if (!DateTimeToCalendar(time, fields)) return Text();
  Text date = datePicture.size() >= 3 ? WritePicture(datePicture, fields, "yMd") : Text();
  Text clock = timePicture.size() >= 3 ? WritePicture(timePicture, fields, "Hhms") : Text();
  return date + clock;
}

}  // namespace vidlark

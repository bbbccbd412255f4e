// Unix-time texts into local date-time texts, and the date filter's comparison.
#include <cstring>

#include "fuzz_input.h"
#include "job/share_page.h"
#include "util/timestamp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vidlark;
  auto pieces = fuzz::Pieces(data, size, 2);
  TimestampToText(pieces[0]);
  PublishSeconds(pieces[0]);
  // A time is read only from a piece of at least eight bytes. Its first sizeof(double) bytes are
  // copied raw, so NaN, infinities and huge values reach every date routine.
  if (pieces[1].size() >= sizeof(double)) {
    double time;
    std::memcpy(&time, pieces[1].data(), sizeof time);
    DateTimeToTimestamp(time);
    DateTimeToTimestamp(time, true);
    DateTimeToUnixSeconds(time);
    CalendarFields fields;
    DateTimeToCalendar(time, fields);
    FormatDateTime(time, "yyyy-M-dd ", "HH:mm:ss");
  }
  return 0;
}

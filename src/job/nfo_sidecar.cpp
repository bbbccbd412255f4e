/*
 * Builds the XML sidecar of an archived video and writes it beside the video's file. Text goes
 * through GbkToUtf8, is read code point by code point, loses what XML 1.0 rejects and has markup
 * escaped, while Unix seconds become calendar fields in the file names' zone. WriteSidecar writes
 * the document into a PartialFile, which Finish renames to the sidecar path.
 * WriteMissingSidecarsOf does that for each archived video whose file exists without a sidecar,
 * calling proceed before each.
 */
#include "job/nfo_sidecar.h"

#include <cstdio>

#include "job/partial_file.h"
#include "job/video_file.h"
#include "util/calendar.h"
#include "util/code_page.h"
#include "util/file_path.h"

namespace vidlark {
namespace {

// The next code point of UTF-8 `text` from `at`, and how many bytes it takes;
// -1 for a byte that starts none.
std::pair<long, std::size_t> NextCodePoint(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // The lead byte gives the length: for example, 0xC3 has 0x6 in its top three bits, so it starts
  // two bytes.
  std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : lead >> 3 == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) return {-1, 1};
  // With 0xC3 0xA9, the mask 0xFF >> 3 keeps 0x03 of the lead, and the loop below makes (0x03 <<
  // 6) | 0x29 = 0xE9.
  long point = length == 1 ? lead : lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    // A byte that is not a continuation gives -1 and a length of 1, so the caller drops one byte
    // and resynchronises on the next.
    if (next >> 6 != 0x2) return {-1, 1};
    point = (point << 6) | (next & 0x3F);
  }
  return {point, length};
}

// XML 1.0's Char production.
bool AllowedInXml(long point) {
  return point == 0x9 || point == 0xA || point == 0xD || (point >= 0x20 && point <= 0xD7FF) ||
         (point >= 0xE000 && point <= 0xFFFD) || (point >= 0x10000 && point <= 0x10FFFF);
}

// Element content: markup escaped, characters XML cannot carry left out.
std::string Escaped(const Text& text) {
  const std::string utf8 = GbkToUtf8(text);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    auto [point, length] = NextCodePoint(utf8, at);
    // -1 is outside every allowed range, so broken bytes are left out like the characters XML
    // cannot carry.
    if (AllowedInXml(point)) {
      switch (point) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out.append(utf8, at, length);
      }
    }
    at += length;
  }
  return out;
}

// Calendar fields of Unix seconds in the zone of the file names.
CalendarFields FieldsOf(std::int64_t unixSeconds) {
  CalendarFields fields;
  // The epoch is taken at 08:00 of 1 January 1970, so a count of days from it lands on the zone's
  // wall time; for example, 86400 seconds gives 2 January at 08:00.
  DateTime epoch = CalendarToDateTime(1970, 1, 1, 8, 0, 0);
  // A conversion that fails leaves default fields, which NfoDocument's year check then keeps out
  // of the document.
  if (!DateTimeToCalendar(epoch + static_cast<double>(unixSeconds) / 86400.0, fields)) fields = CalendarFields{};
  return fields;
}

std::string Day(const CalendarFields& fields) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", fields.year, fields.month, fields.day);
  return text;
}

std::string Element(const char* name, const std::string& content) {
  return std::string("  <") + name + ">" + content + "</" + name + ">\n";
}

}  // namespace

std::filesystem::path SidecarPath(const std::filesystem::path& video) {
  std::filesystem::path sidecar = video;
  sidecar.replace_extension(".nfo");
  return sidecar;
}

std::string NfoDocument(const ArchivedVideo& video, const Text& userId, std::int64_t savedSeconds) {
  const CalendarFields published = FieldsOf(video.publishSeconds);
  const CalendarFields saved = FieldsOf(savedSeconds);
  char added[32];
  std::snprintf(added, sizeof added, "%s %02d:%02d:%02d", Day(saved).c_str(), saved.hour, saved.minute, saved.second);
  std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<movie>\n";
  document += Element("title", Escaped(video.description));
  document += Element("plot", Escaped(video.description));
  // Premiered and year are written only for a publishing year above zero.
  if (published.year > 0) {
    document += Element("premiered", Day(published));
    document += Element("year", std::to_string(published.year));
  }
  document += Element("dateadded", added);
  document += "  <uniqueid type=\"vidlark\" default=\"true\">" + Escaped(video.id) + "</uniqueid>\n";
  document += Element("tag", Escaped(userId));
  document += "</movie>\n";
  return document;
}

std::error_code WriteSidecar(const std::filesystem::path& folder, const ArchivedVideo& video, const Text& userId,
                             std::int64_t savedSeconds) {
  const std::string document = NfoDocument(video, userId, savedSeconds);
  // A temporary file of the program's own: one a crash leaves is swept like any other.
  PartialFile file(folder, Text());
  if (!file.Write(document.data(), document.size())) {
    // Some failed writes leave no platform code, so a generic I/O error stands in to keep the
    // result non-zero.
    return file.Error() != 0 ? std::error_code(file.Error(), std::system_category())
                             : std::make_error_code(std::errc::io_error);
  }
  const std::filesystem::path videoPath = FileInFolder(folder, video.file);
  // No modification time is set, so the sidecar keeps the time of its writing.
  return file.Finish(SidecarPath(videoPath), std::nullopt);
}

bool WriteMissingSidecarsOf(const std::filesystem::path& folder, const std::vector<ArchivedVideo>& videos,
                            const Text& userId, std::int64_t savedSeconds, const std::function<bool()>& proceed) {
  for (const ArchivedVideo& video : videos) {
    if (!proceed()) return false;
    const std::filesystem::path file = FileInFolder(folder, video.file);
    // WriteSidecar's error is ignored here: the loop goes on to the next video.
    if (FileExists(file) && !FileExists(SidecarPath(file))) WriteSidecar(folder, video, userId, savedSeconds);
  }
  return true;
}

}  // namespace vidlark

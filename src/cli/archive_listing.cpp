/*
 * Reads the archive of one user folder and prints every video in it, newest publish time first,
 * either as text lines under a heading or as one JSON object per video. PrintArchive drives it:
 * ReadArchive gives the index, pointers into that index are sorted so no video is copied, and for
 * each one Present looks in the folder before PrintJsonLine or PrintTextLine writes the line. Each
 * line says whether the file is still on disk and, when recorded, since when the video has been
 * gone from the profile.
 */
#include "cli/archive_listing.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <vector>

#include "cli/progress_line.h"
#include "cli/terminal.h"
#include "job/user_archive.h"
#include "util/code_page.h"
#include "util/file_path.h"
#include "util/qt_text.h"

namespace vidlark::cli {
namespace {

QString FileName(const ArchivedVideo& video) {
  return QString::fromUtf8(video.file.data(), static_cast<qsizetype>(video.file.size()));
}

// Any filesystem error is swallowed and counts as "not a regular file", so an entry that cannot be
// examined is listed as missing.
bool Present(const std::filesystem::path& folder, const ArchivedVideo& video) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(FileInFolder(folder, video.file), ignored);
}

void PrintJsonLine(const Text& userId, const ArchivedVideo& video, bool present, std::FILE* out) {
  // Size and times are stored as doubles because QJsonObject holds every number as a double;
  // goneSince is JSON null for a video not found gone.
  QJsonObject line{{"userId", ToQString(userId)},
                   {"id", ToQString(video.id)},
                   {"file", FileName(video)},
                   {"size", static_cast<double>(video.size)},
                   {"publishSeconds", static_cast<double>(video.publishSeconds)},
                   {"publishTime", ToQString(video.publishTimeText)},
                   {"description", ToQString(video.description)},
                   {"present", present},
                   {"goneSince", video.goneSince ? QJsonValue(static_cast<double>(*video.goneSince))
                                                 : QJsonValue(QJsonValue::Null)}};
  std::fprintf(out, "%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
}

void PrintTextLine(int number, const ArchivedVideo& video, bool present, std::FILE* out) {
  Text notes;
  // Both notes can appear on one line: a missing file and a video gone from the profile are
  // recorded independently.
  if (!present) notes += Local("  [文件不在]");
  if (video.goneSince) {
    QString day = QDateTime::fromSecsSinceEpoch(*video.goneSince).toString("yyyy-MM-dd");
    notes += Local("  [已从主页消失，") + ToText(day) + Local(" 起]");
  }
  // The number is right-aligned in four columns; every text part goes through ToTerminalText
  // before it is printed.
  std::fprintf(out, "%4d  %s  %s  %s  %s%s\n", number, ToTerminalText(video.description).c_str(),
               ToTerminalText(video.publishTimeText).c_str(), ToTerminalText(ToText(FileName(video))).c_str(),
               FormatBytes(video.size).c_str(), ToTerminalText(notes).c_str());
}

}  // namespace

void PrintArchive(const Text& userId, const std::filesystem::path& userFolder, bool json, std::FILE* out) {
  // The pointers collected below point into `archive`, which lives until the function returns, so
  // they stay valid through the printing.
  const ArchiveIndex archive = ReadArchive(userFolder);
  std::vector<const ArchivedVideo*> videos;
  videos.reserve(archive.size());
  for (const auto& [id, video] : archive.Videos()) videos.push_back(&video);
  // stable_sort keeps the index's own order among equal publish times: publishSeconds 300, 100,
  // 300 come out as the first 300, the second 300, then 100.
  std::stable_sort(videos.begin(), videos.end(), [](const ArchivedVideo* a, const ArchivedVideo* b) {
    return a->publishSeconds > b->publishSeconds;
  });
  // The heading is text-only, so JSON output holds nothing but one object per video.
  if (!json) {
    std::fprintf(out, "%s\n",
                 ToTerminalText(Local("用户ID ") + userId + Local("：存档中 ") + std::to_string(videos.size()) +
                                Local(" 个视频  文件夹：") + PathText(userFolder))
                     .c_str());
  }
  int number = 0;
  for (const ArchivedVideo* video : videos) {
    const bool present = Present(userFolder, *video);
    if (json) {
      PrintJsonLine(userId, *video, present, out);
    } else {
      // Numbering starts at 1 and counts only the lines printed in text mode.
      PrintTextLine(++number, *video, present, out);
    }
  }
  std::fflush(out);
}

}  // namespace vidlark::cli

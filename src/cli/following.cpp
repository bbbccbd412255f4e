/*
 * Backs the command-line handling of the followed list. ChangeFollowed writes a follow or an
 * unfollow through the settings store and reports on each ID. PrintFollowed reads each followed
 * profile's archive from its user folder and prints the archive's size, the last check and the
 * last whole pass, as text or as JSON. CheckJson turns a recorded last check into the JSON form
 * that PrintFollowed uses.
 */
#include "cli/following.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/terminal.h"
#include "job/save_folders.h"
#include "job/user_archive.h"
#include "settings/followed_check.h"
#include "settings/followed_profiles.h"
#include "util/code_page.h"
#include "util/file_path.h"
#include "util/qt_text.h"

namespace vidlark::cli {
namespace {

QJsonValue CheckJson(const std::optional<LastCheck>& check) {
  if (!check) return QJsonValue::Null;
  // The outcome is decided in order: an unfinished check is "failed"; otherwise any saved video
  // makes it "new", even when some are also gone; then "gone"; else "none". Saved 0 with gone 2
  // gives "gone".
  const char* outcome = !check->finished ? "failed" : check->saved > 0 ? "new" : check->gone > 0 ? "gone" : "none";
  QJsonObject object{{"at", static_cast<double>(check->at)},
                     {"outcome", outcome},
                     {"saved", check->saved},
                     {"failed", check->failed},
                     {"gone", check->gone}};
  // Only an unfinished check carries its reason.
  if (!check->finished) object.insert("reason", check->reason);
  return object;
}

}  // namespace

int ChangeFollowed(QSettings& store, const std::vector<Text>& userIds, bool follow, std::FILE* out) {
  const FollowedChange change = follow ? Follow(store, userIds) : Unfollow(store, userIds);
  // On a failed write, nothing goes to `out`: the reason goes to stderr and the exit status is 1.
  if (!change.written.ok) {
    std::fprintf(stderr, "vidlark-cli: nothing was changed: %s\n", change.written.reason.toLocal8Bit().constData());
    return 1;
  }
  const std::vector<bool>& changed = change.changed;
  // change.changed is read in step with userIds, one flag for each ID in the same order.
  for (size_t i = 0; i < userIds.size(); ++i) {
    // Each ID gets one of two texts: it was changed now, or it was already in the asked state.
    const char* done = follow ? (changed[i] ? "已关注：" : "已在关注中：") : (changed[i] ? "已取消关注：" : "未关注：");
    std::fprintf(out, "%s\n", ToTerminalText(Local(done) + userIds[i]).c_str());
  }
  std::fflush(out);
  return 0;
}

int PrintFollowed(QSettings& store, const std::filesystem::path& runDirectory, bool json, std::FILE* out) {
  for (const FollowedProfile& profile : ReadFollowed(store)) {
    const std::filesystem::path folder = UserFolder(runDirectory, profile.userId);
    // Read without a request and without the folder's lock, as the catalogue is.
    const ArchiveIndex archive = ReadArchive(folder);
    const std::size_t archived = archive.size();
    const std::optional<std::int64_t> wholePass = archive.LastWholePass();
    if (json) {
      QJsonObject line{{"userId", ToQString(profile.userId)},
                       {"label", profile.label},
                       {"folder", PathToQString(folder)},
                       {"archived", static_cast<double>(archived)},
                       {"lastCheck", CheckJson(profile.lastCheck)},
                       {"lastWholePass", wholePass ? QJsonValue(static_cast<double>(*wholePass)) : QJsonValue()}};
      std::fprintf(out, "%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
      continue;
    }
    Text line = profile.userId;
    // The label is added only when one is set.
    if (!profile.label.isEmpty()) line += "  " + ToText(profile.label);
    line += Local("  存档 ") + std::to_string(archived) + Local(" 个  上次检查：") + LastCheckText(profile.lastCheck) +
            Local("  上次完整检查：") + (wholePass ? CheckTimeText(*wholePass) : Local("未记录")) +
            Local("  文件夹：") + PathText(folder);
    std::fprintf(out, "%s\n", ToTerminalText(line).c_str());
  }
  std::fflush(out);
  return 0;
}

}  // namespace vidlark::cli

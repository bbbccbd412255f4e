#include "cli/following.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/terminal.h"
#include "job/save_folders.h"
#include "job/user_archive.h"
#include "settings/followed_profiles.h"
#include "util/code_page.h"
#include "util/file_path.h"
#include "util/qt_text.h"

namespace vidlark::cli {
namespace {

// A file QSettings could not read whole would lose what it skipped if written back.
bool Readable(QSettings& store, std::FILE* out) {
  if (store.status() == QSettings::NoError) return true;
  std::fprintf(out, "vidlark-cli: the settings file %s cannot be read; nothing was changed\n",
               qPrintable(store.fileName()));
  return false;
}

QJsonValue CheckJson(const std::optional<LastCheck>& check) {
  if (!check) return QJsonValue::Null;
  const char* outcome = !check->finished ? "failed" : check->saved > 0 ? "new" : check->gone > 0 ? "gone" : "none";
  QJsonObject object{{"at", static_cast<double>(check->at)},
                     {"outcome", outcome},
                     {"saved", check->saved},
                     {"failed", check->failed},
                     {"gone", check->gone}};
  if (!check->finished) object.insert("reason", check->reason);
  return object;
}

Text When(std::int64_t at) { return ToText(QDateTime::fromSecsSinceEpoch(at).toString("yyyy-MM-dd HH:mm")); }

Text CheckText(const std::optional<LastCheck>& check) {
  if (!check) return Local("未记录");
  Text text = When(check->at) + " ";
  if (!check->finished) return text + Local("失败：") + ToText(check->reason);
  if (check->saved == 0 && check->failed == 0 && check->gone == 0) return text + Local("无新视频");
  return text + Local("新增 ") + std::to_string(check->saved) + Local(" 个，失败 ") + std::to_string(check->failed) +
         Local(" 个，已从主页消失 ") + std::to_string(check->gone) + Local(" 个");
}

}  // namespace

bool WholePassDue(const std::filesystem::path& userFolder, std::int64_t now) {
  std::optional<std::int64_t> last = ReadArchive(userFolder).LastWholePass();
  return !last || now - *last > kWholePassEvery;
}

LastCheck CheckOf(const ProfileEnd& end, std::int64_t at) {
  LastCheck check;
  check.at = at;
  check.finished = end.outcome == JobOutcome::Finished;
  if (end.summary) {
    check.saved = end.summary->savedNow;
    check.failed = end.summary->failed;
  }
  check.gone = end.newlyGone;
  if (!check.finished) {
    Text reason = end.message;
    if (end.summary && end.summary->endReason) reason += Local("：") + ReasonText(end.summary->endReason);
    check.reason = ToQString(reason);
  }
  return check;
}

Text CheckNotice(const std::vector<ProfileEnd>& ends) {
  std::int32_t saved = 0;
  std::int32_t failed = 0;
  std::int32_t gone = 0;
  std::int32_t checksFailed = 0;
  for (const ProfileEnd& end : ends) {
    if (end.outcome == JobOutcome::Cancelled) continue;
    if (end.outcome != JobOutcome::Finished) ++checksFailed;
    if (end.summary) {
      saved += end.summary->savedNow;
      failed += end.summary->failed;
    }
    gone += end.newlyGone;
  }
  if (saved == 0 && failed == 0 && gone == 0 && checksFailed == 0) return Text();
  Text notice = std::to_string(ends.size()) + Local(" 位用户：新增 ") + std::to_string(saved) + Local(" 个，失败 ") +
                std::to_string(failed) + Local(" 个，已从主页消失 ") + std::to_string(gone) + Local(" 个");
  if (checksFailed > 0) notice += Local("；") + std::to_string(checksFailed) + Local(" 位用户检查失败");
  return notice;
}

int ChangeFollowed(QSettings& store, const std::vector<Text>& userIds, bool follow, std::FILE* out) {
  if (!Readable(store, stderr)) return 1;
  std::vector<FollowedProfile> profiles = ReadFollowed(store);
  const std::vector<bool> changed = follow ? Follow(profiles, userIds) : Unfollow(profiles, userIds);
  WriteFollowed(store, profiles);
  if (store.status() != QSettings::NoError) {
    std::fprintf(stderr, "vidlark-cli: the settings file %s cannot be written\n", qPrintable(store.fileName()));
    return 1;
  }
  for (size_t i = 0; i < userIds.size(); ++i) {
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
    if (!profile.label.isEmpty()) line += "  " + ToText(profile.label);
    line += Local("  存档 ") + std::to_string(archived) + Local(" 个  上次检查：") + CheckText(profile.lastCheck) +
            Local("  上次完整检查：") + (wholePass ? When(*wholePass) : Local("未记录")) + Local("  文件夹：") +
            PathText(folder);
    std::fprintf(out, "%s\n", ToTerminalText(line).c_str());
  }
  std::fflush(out);
  return 0;
}

}  // namespace vidlark::cli

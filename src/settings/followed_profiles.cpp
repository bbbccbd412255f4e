#include "settings/followed_profiles.h"

#include <QSettings>
#include <algorithm>

#include "job/user_id.h"
#include "settings/settings_file.h"
#include "util/qt_text.h"

namespace vidlark {
namespace {

constexpr const char* kGroup = "followed";
constexpr const char* kId = "id";
constexpr const char* kLabel = "label";
constexpr const char* kCheckAt = "lastCheckAt";
constexpr const char* kCheckFinished = "lastCheckFinished";
constexpr const char* kCheckSaved = "lastCheckSaved";
constexpr const char* kCheckFailed = "lastCheckFailed";
constexpr const char* kCheckGone = "lastCheckGone";
constexpr const char* kCheckReason = "lastCheckReason";
// Labels are a name for a profile, not a text: a line, and not a long one.
constexpr qsizetype kMaxLabel = 200;
// As many entries as anyone follows, and then some: a damaged size is no loop of a billion.
constexpr int kMaxEntries = 100000;

// At most `length` UTF-16 units, never half of a character: a lone surrogate
// would be written as another character than the one read.
QString Shortened(const QString& text, qsizetype length) {
  if (text.size() <= length) return text;
  if (length > 0 && text.at(length - 1).isHighSurrogate()) --length;
  return text.left(length);
}

// A count the file holds, else 0.
std::int32_t Count(const QSettings& store, const char* key) {
  bool number = false;
  const int value = store.value(key).toString().toInt(&number);
  return number && value >= 0 ? value : 0;
}

std::optional<LastCheck> ReadCheck(const QSettings& store) {
  bool number = false;
  const qlonglong at = store.value(kCheckAt).toString().toLongLong(&number);
  if (!number || at <= 0) return std::nullopt;
  LastCheck check;
  check.at = at;
  check.finished = store.value(kCheckFinished).toString() == "true";
  check.saved = Count(store, kCheckSaved);
  check.failed = Count(store, kCheckFailed);
  check.gone = Count(store, kCheckGone);
  check.reason = Shortened(store.value(kCheckReason).toString(), 1000);
  return check;
}

QString LabelOf(const QString& typed) { return Shortened(typed.simplified(), kMaxLabel); }

bool IsFollowed(const std::vector<FollowedProfile>& profiles, const Text& userId) {
  return std::any_of(profiles.begin(), profiles.end(),
                     [&](const FollowedProfile& profile) { return profile.userId == userId; });
}

}  // namespace

std::vector<FollowedProfile> ReadFollowed(QSettings& store) {
  std::vector<FollowedProfile> profiles;
  const int size = std::min(store.beginReadArray(kGroup), kMaxEntries);
  for (int i = 0; i < size; ++i) {
    store.setArrayIndex(i);
    std::optional<Text> id = CheckedUserId(ToText(store.value(kId).toString()));
    if (!id || IsFollowed(profiles, *id)) continue;
    QString label = LabelOf(store.value(kLabel).toString());
    profiles.push_back(FollowedProfile{*id, label, ReadCheck(store)});
  }
  store.endArray();
  return profiles;
}

std::vector<Text> FollowedIds(QSettings& store) {
  std::vector<Text> ids;
  for (FollowedProfile& profile : ReadFollowed(store)) ids.push_back(std::move(profile.userId));
  return ids;
}

void WriteFollowed(QSettings& store, const std::vector<FollowedProfile>& profiles) {
  store.remove(kGroup);
  store.beginWriteArray(kGroup, static_cast<int>(profiles.size()));
  for (int i = 0; i < static_cast<int>(profiles.size()); ++i) {
    store.setArrayIndex(i);
    store.setValue(kId, ToQString(profiles[static_cast<size_t>(i)].userId));
    const FollowedProfile& profile = profiles[static_cast<size_t>(i)];
    store.setValue(kLabel, profile.label);
    if (const std::optional<LastCheck>& check = profile.lastCheck) {
      store.setValue(kCheckAt, static_cast<qlonglong>(check->at));
      store.setValue(kCheckFinished, check->finished);
      store.setValue(kCheckSaved, check->saved);
      store.setValue(kCheckFailed, check->failed);
      store.setValue(kCheckGone, check->gone);
      store.setValue(kCheckReason, check->reason);
    }
  }
  store.endArray();
  SyncSettings(store);
}

std::vector<bool> Follow(std::vector<FollowedProfile>& profiles, const std::vector<Text>& userIds) {
  std::vector<bool> added;
  for (const Text& id : userIds) {
    added.push_back(!IsFollowed(profiles, id));
    if (added.back()) profiles.push_back(FollowedProfile{id, QString(), std::nullopt});
  }
  return added;
}

std::vector<bool> Unfollow(std::vector<FollowedProfile>& profiles, const std::vector<Text>& userIds) {
  std::vector<bool> removed;
  for (const Text& id : userIds) {
    auto found = std::find_if(profiles.begin(), profiles.end(),
                              [&](const FollowedProfile& profile) { return profile.userId == id; });
    removed.push_back(found != profiles.end());
    if (found != profiles.end()) profiles.erase(found);
  }
  return removed;
}

void RecordCheck(QSettings& store, const Text& userId, const LastCheck& check) {
  std::vector<FollowedProfile> profiles = ReadFollowed(store);
  auto found = std::find_if(profiles.begin(), profiles.end(),
                            [&](const FollowedProfile& profile) { return profile.userId == userId; });
  if (found == profiles.end()) return;
  found->lastCheck = check;
  WriteFollowed(store, profiles);
}

QString SetLabel(QSettings& store, const Text& userId, const QString& label) {
  std::vector<FollowedProfile> profiles = ReadFollowed(store);
  auto found = std::find_if(profiles.begin(), profiles.end(),
                            [&](const FollowedProfile& profile) { return profile.userId == userId; });
  if (found == profiles.end()) return QString();
  found->label = LabelOf(label);
  WriteFollowed(store, profiles);
  return found->label;
}

}  // namespace vidlark

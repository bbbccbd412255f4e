#include "settings/followed_profiles.h"

#include <QSettings>
#include <algorithm>
#include <set>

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
std::int32_t Count(const QSettings& store, const QString& key) {
  bool number = false;
  const int value = store.value(key).toString().toInt(&number);
  return number && value >= 0 ? value : 0;
}

QString Key(int index, const char* name) { return QString("%1/%2/%3").arg(kGroup).arg(index).arg(name); }

std::optional<LastCheck> ReadCheck(const QSettings& store, int index) {
  bool number = false;
  const qlonglong at = store.value(Key(index, kCheckAt)).toString().toLongLong(&number);
  if (!number || at <= 0) return std::nullopt;
  LastCheck check;
  check.at = at;
  check.finished = store.value(Key(index, kCheckFinished)).toString() == "true";
  check.saved = Count(store, Key(index, kCheckSaved));
  check.failed = Count(store, Key(index, kCheckFailed));
  check.gone = Count(store, Key(index, kCheckGone));
  check.reason = Shortened(store.value(Key(index, kCheckReason)).toString(), 1000);
  return check;
}

QString LabelOf(const QString& typed) { return Shortened(typed.simplified(), kMaxLabel); }

// The entries' indexes in the file, in order: whatever its count says (none,
// a damaged one, two), each index present is an entry.
std::vector<int> EntryIndexes(QSettings& store) {
  std::vector<int> indexes;
  store.beginGroup(kGroup);
  const QStringList groups = store.childGroups();
  store.endGroup();
  for (const QString& group : groups) {
    bool number = false;
    const int index = group.toInt(&number);
    if (number && index > 0 && QString::number(index) == group) indexes.push_back(index);
  }
  std::sort(indexes.begin(), indexes.end());
  if (indexes.size() > static_cast<size_t>(kMaxEntries)) indexes.resize(static_cast<size_t>(kMaxEntries));
  return indexes;
}

// The index and ID of each entry that is the first readable one of its ID, in order.
std::vector<std::pair<int, Text>> FirstEntries(QSettings& store) {
  std::vector<std::pair<int, Text>> entries;
  std::set<Text> seen;
  for (int index : EntryIndexes(store)) {
    std::optional<Text> id = CheckedUserId(ToText(store.value(Key(index, kId)).toString()));
    if (id && seen.insert(*id).second) entries.emplace_back(index, std::move(*id));
  }
  return entries;
}

// The index of every entry that holds `userId`, readable or not as a whole.
std::vector<int> IndexesOf(QSettings& store, const Text& userId) {
  std::vector<int> found;
  for (int index : EntryIndexes(store)) {
    if (CheckedUserId(ToText(store.value(Key(index, kId)).toString())) == userId) found.push_back(index);
  }
  return found;
}

// One past the largest index any reader could take for an entry: past every
// entry present and past the count, so that no older entry is written over.
int NextIndex(QSettings& store, const std::vector<int>& indexes) {
  bool number = false;
  const int size = store.value(QString("%1/size").arg(kGroup)).toString().toInt(&number);
  int last = indexes.empty() ? 0 : indexes.back();
  if (number && size > last && size < kMaxEntries * 10) last = size;
  return last + 1;
}

}  // namespace

std::vector<FollowedProfile> ReadFollowed(QSettings& store) {
  std::vector<FollowedProfile> profiles;
  for (auto& [index, id] : FirstEntries(store)) {
    QString label = LabelOf(store.value(Key(index, kLabel)).toString());
    profiles.push_back(FollowedProfile{std::move(id), label, ReadCheck(store, index)});
  }
  return profiles;
}

std::vector<Text> FollowedIds(QSettings& store) {
  // The IDs alone (shell completion asks at every Tab): no label or check is read.
  std::vector<Text> ids;
  for (auto& entry : FirstEntries(store)) ids.push_back(std::move(entry.second));
  return ids;
}

FollowedChange Follow(QSettings& store, const std::vector<Text>& userIds) {
  FollowedChange change;
  change.written = EditSettings(store, [&](QSettings& fresh) {
    std::set<Text> followed;
    for (auto& entry : FirstEntries(fresh)) followed.insert(std::move(entry.second));
    std::vector<int> indexes = EntryIndexes(fresh);
    int next = NextIndex(fresh, indexes);
    bool any = false;
    for (const Text& id : userIds) {
      const bool added = followed.insert(id).second;
      change.changed.push_back(added);
      if (!added) continue;
      fresh.setValue(Key(next, kId), ToQString(id));
      fresh.setValue(Key(next, kLabel), QString());
      fresh.setValue(QString("%1/size").arg(kGroup), next);
      ++next;
      any = true;
    }
    return any;
  });
  if (!change.written.ok) change.changed.assign(userIds.size(), false);
  return change;
}

FollowedChange Unfollow(QSettings& store, const std::vector<Text>& userIds) {
  FollowedChange change;
  change.written = EditSettings(store, [&](QSettings& fresh) {
    bool any = false;
    for (const Text& id : userIds) {
      const std::vector<int> indexes = IndexesOf(fresh, id);
      change.changed.push_back(!indexes.empty());
      for (int index : indexes) fresh.remove(QString("%1/%2").arg(kGroup).arg(index));
      any = any || !indexes.empty();
    }
    return any;
  });
  if (!change.written.ok) change.changed.assign(userIds.size(), false);
  return change;
}

SettingsWritten RecordCheck(QSettings& store, const Text& userId, const LastCheck& check) {
  return EditSettings(store, [&](QSettings& fresh) {
    const std::vector<int> indexes = IndexesOf(fresh, userId);
    if (indexes.empty()) return false;
    const int index = indexes.front();
    fresh.setValue(Key(index, kCheckAt), static_cast<qlonglong>(check.at));
    fresh.setValue(Key(index, kCheckFinished), check.finished);
    fresh.setValue(Key(index, kCheckSaved), check.saved);
    fresh.setValue(Key(index, kCheckFailed), check.failed);
    fresh.setValue(Key(index, kCheckGone), check.gone);
    fresh.setValue(Key(index, kCheckReason), check.reason);
    return true;
  });
}

std::optional<QString> SetLabel(QSettings& store, const Text& userId, const QString& label, SettingsWritten* written) {
  std::optional<QString> kept;
  SettingsWritten done = EditSettings(store, [&](QSettings& fresh) {
    const std::vector<int> indexes = IndexesOf(fresh, userId);
    if (indexes.empty()) return false;
    kept = LabelOf(label);
    fresh.setValue(Key(indexes.front(), kLabel), *kept);
    return true;
  });
  if (written != nullptr) *written = done;
  if (!done.ok) return std::nullopt;
  return kept;
}

}  // namespace vidlark

#include "settings/followed_profiles.h"

#include <QSettings>
#include <algorithm>

#include "job/user_id.h"
#include "util/qt_text.h"

namespace vidlark {
namespace {

constexpr const char* kGroup = "followed";
constexpr const char* kId = "id";
constexpr const char* kLabel = "label";
// Labels are a name for a profile, not a text: a line, and not a long one.
constexpr qsizetype kMaxLabel = 200;
// As many entries as anyone follows, and then some: a damaged size is no loop of a billion.
constexpr int kMaxEntries = 100000;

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
    QString label = store.value(kLabel).toString().simplified().left(kMaxLabel);
    profiles.push_back(FollowedProfile{*id, label});
  }
  store.endArray();
  return profiles;
}

void WriteFollowed(QSettings& store, const std::vector<FollowedProfile>& profiles) {
  store.remove(kGroup);
  store.beginWriteArray(kGroup, static_cast<int>(profiles.size()));
  for (int i = 0; i < static_cast<int>(profiles.size()); ++i) {
    store.setArrayIndex(i);
    store.setValue(kId, ToQString(profiles[static_cast<size_t>(i)].userId));
    store.setValue(kLabel, profiles[static_cast<size_t>(i)].label);
  }
  store.endArray();
  store.sync();
}

std::vector<bool> Follow(std::vector<FollowedProfile>& profiles, const std::vector<Text>& userIds) {
  std::vector<bool> added;
  for (const Text& id : userIds) {
    added.push_back(!IsFollowed(profiles, id));
    if (added.back()) profiles.push_back(FollowedProfile{id, QString()});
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

}  // namespace vidlark

// The profiles a user follows, kept in the settings file that the window and
// vidlark-cli share: each a user ID and the user's own label for it, in the
// order they were followed. An entry that cannot be read (an ID that is no
// ID, say) is left out alone; the others stay.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "util/text.h"

class QSettings;

namespace vidlark {

// How the last check of a followed profile went.
struct LastCheck {
  std::int64_t at = 0;    // when it ended, Unix seconds
  bool finished = false;  // the job ended by itself ("下载完成"), else it failed or was refused
  std::int32_t saved = 0;
  std::int32_t failed = 0;
  std::int32_t gone = 0;  // newly gone
  QString reason;         // why the job failed: its message, and the reason below it

  bool operator==(const LastCheck&) const = default;
};

struct FollowedProfile {
  Text userId;    // checked as every user ID is
  QString label;  // the user's own words for it; may be empty
  std::optional<LastCheck> lastCheck;

  bool operator==(const FollowedProfile&) const = default;
};

std::vector<FollowedProfile> ReadFollowed(QSettings& store);
// The followed IDs alone, in order.
std::vector<Text> FollowedIds(QSettings& store);
void WriteFollowed(QSettings& store, const std::vector<FollowedProfile>& profiles);

// Adds the IDs not followed yet, at the end; true for each ID that was added.
std::vector<bool> Follow(std::vector<FollowedProfile>& profiles, const std::vector<Text>& userIds);
// Removes the IDs; true for each ID that was followed.
std::vector<bool> Unfollow(std::vector<FollowedProfile>& profiles, const std::vector<Text>& userIds);

// Records the check of `userId` in the file, when it is still followed.
void RecordCheck(QSettings& store, const Text& userId, const LastCheck& check);
// Gives `userId` the label `label` (one line, at most 200 characters), when
// it is still followed; the label as kept.
QString SetLabel(QSettings& store, const Text& userId, const QString& label);

}  // namespace vidlark

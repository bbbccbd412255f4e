// The profiles a user follows, kept in the settings file that the window and
// vidlark-cli share: each a user ID and the user's own label for it, in the
// order they were followed. The list is read entry by entry (its count is not
// trusted): an entry that cannot be read (an ID that is no ID, say) is left
// out alone, and stays in the file. Each change takes the file's writer lock
// and sets or removes only its own entries' keys, so that a follow made while
// a check or the window runs survives them.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "settings/settings_file.h"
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

// What the file says now. Check SettingsReadError first: a file that cannot be
// read says nothing, which is not "nothing followed".
std::vector<FollowedProfile> ReadFollowed(QSettings& store);
// The followed IDs alone, in order.
std::vector<Text> FollowedIds(QSettings& store);

struct FollowedChange {
  SettingsWritten written;
  std::vector<bool> changed;  // for each ID given: followed now (or unfollowed now)
};

// Adds the IDs not followed yet, at the end.
FollowedChange Follow(QSettings& store, const std::vector<Text>& userIds);
// Removes the IDs; their files and archives stay.
FollowedChange Unfollow(QSettings& store, const std::vector<Text>& userIds);
// Records the check of `userId`, when it is still followed.
SettingsWritten RecordCheck(QSettings& store, const Text& userId, const LastCheck& check);
// Gives `userId` the label `label` (one line, at most 200 characters), when
// it is still followed; the label as kept, or nothing when it was not.
std::optional<QString> SetLabel(QSettings& store, const Text& userId, const QString& label,
                                SettingsWritten* written = nullptr);

}  // namespace vidlark

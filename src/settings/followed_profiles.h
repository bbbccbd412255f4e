// The profiles a user follows, kept in the settings file that the window and
// vidlark-cli share: each a user ID and the user's own label for it, in the
// order they were followed. An entry that cannot be read (an ID that is no
// ID, say) is left out alone; the others stay.
#pragma once

#include <QString>
#include <vector>

#include "util/text.h"

class QSettings;

namespace vidlark {

struct FollowedProfile {
  Text userId;    // checked as every user ID is
  QString label;  // the user's own words for it; may be empty

  bool operator==(const FollowedProfile&) const = default;
};

std::vector<FollowedProfile> ReadFollowed(QSettings& store);
void WriteFollowed(QSettings& store, const std::vector<FollowedProfile>& profiles);

// Adds the IDs not followed yet, at the end; true for each ID that was added.
std::vector<bool> Follow(std::vector<FollowedProfile>& profiles, const std::vector<Text>& userIds);
// Removes the IDs; true for each ID that was followed.
std::vector<bool> Unfollow(std::vector<FollowedProfile>& profiles, const std::vector<Text>& userIds);

}  // namespace vidlark

// The followed profiles from the command line: --follow and --unfollow change
// the list in the settings file that the window shares, --followed prints it.
#pragma once

#include <QSettings>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "cli/profile_run.h"
#include "settings/followed_profiles.h"
#include "util/text.h"

namespace vidlark::cli {

// A quick check of a followed profile ends after this many videos in a row already saved.
inline constexpr std::int32_t kQuickCheckSaved = 3;
// A profile whose last whole pass is older than this is listed whole: only then are deleted videos noticed.
inline constexpr std::int64_t kWholePassEvery = 7 * 24 * 3600;

// Whether the profile saved in `userFolder` is due a whole pass at `now` (Unix seconds).
bool WholePassDue(const std::filesystem::path& userFolder, std::int64_t now);

// What a check that ended as `end` at `at` (Unix seconds) records.
LastCheck CheckOf(const ProfileEnd& end, std::int64_t at);

// The one desktop notice of a check of the followed profiles: "3 位用户：新增 5 个，失败 1 个，
// 已从主页消失 2 个", and how many checks failed; empty when nothing changed.
Text CheckNotice(const std::vector<ProfileEnd>& ends);

// Follows (or with `follow` false, unfollows) the IDs, one line each about
// what was done; an unfollowed profile's files and archive stay. 1 when the
// settings file cannot be read or written, with nothing changed.
int ChangeFollowed(QSettings& store, const std::vector<Text>& userIds, bool follow, std::FILE* out);

// Each followed profile: its ID, label, folder (below `runDirectory`), the
// number of videos its archive holds, its last check and its last whole pass.
// With `json` one object a profile and nothing else.
int PrintFollowed(QSettings& store, const std::filesystem::path& runDirectory, bool json, std::FILE* out);

}  // namespace vidlark::cli

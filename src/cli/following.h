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

// Follows (or with `follow` false, unfollows) the IDs, one line each about
// what was done; an unfollowed profile's files and archive stay. 1 when the
// settings file cannot be read or written, with nothing changed.
int ChangeFollowed(QSettings& store, const std::vector<Text>& userIds, bool follow, std::FILE* out);

// Each followed profile: its ID, label, folder (below `runDirectory`), the
// number of videos its archive holds, its last check and its last whole pass.
// With `json` one object a profile and nothing else.
int PrintFollowed(QSettings& store, const std::filesystem::path& runDirectory, bool json, std::FILE* out);

}  // namespace vidlark::cli

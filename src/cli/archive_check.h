// vidlark-cli --verify: the archive of each profile checked against its files,
// a line for each video that is not whole, a live line while it reads, and
// the counts; nothing is asked of the service.
#pragma once

#include <cstdio>
#include <filesystem>
#include <vector>

#include "util/text.h"

namespace vidlark::cli {

// Checks the archives of `userIds` below `runDirectory` in turn. 0 when every
// video is whole (or unverified: checked by size, its digest now recorded),
// 3 when something is missing or damaged, 1 when a check could not run (the
// folder in use, or not readable); 128 + the signal after Ctrl+C or SIGTERM.
int VerifyProfiles(const std::vector<Text>& userIds, const std::filesystem::path& runDirectory, bool json,
                   std::FILE* out);

}  // namespace vidlark::cli

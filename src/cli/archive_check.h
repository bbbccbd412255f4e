// vidlark-cli --verify: the archive of each profile checked against its files,
// a line for each video that is not whole, a live line while it reads, and
// the counts; nothing is asked of the service. With --repair, what is missing
// or damaged is then fetched again through the ordinary job.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "cli/console_window.h"
#include "job/download_worker.h"
#include "util/text.h"

namespace vidlark::cli {

// --repair: after the check, every missing or damaged video of the profile is
// fetched again through the ordinary job (a whole listing, with `settingsFor`
// the profile's settings and `console` its rows). A damaged file is first
// renamed "<name>.damaged", never deleted; one whose video could not be
// fetched again gets its name back. The end says what was repaired and what
// not, and why.
struct Repair {
  ConsoleOptions console;
  std::function<JobSettings(const Text&)> settingsFor;
};

// Checks the archives of `userIds` below `runDirectory` in turn, and repairs
// them with `repair`. 0 when every video is whole (or unverified: checked by
// size, its digest now recorded), 3 when something is missing or damaged
// (after a repair: still), 1 when a check could not run (the folder in use,
// or not readable); 128 + the signal after Ctrl+C or SIGTERM.
int VerifyProfiles(const std::vector<Text>& userIds, const std::filesystem::path& runDirectory, bool json,
                   std::FILE* out, const std::optional<Repair>& repair = std::nullopt);

}  // namespace vidlark::cli

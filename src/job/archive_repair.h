// The repair of what a check of the archive found missing or damaged, around
// the ordinary job that fetches those videos again, one flow for the window
// and the console: damaged files are set aside first (renamed, never
// deleted: a damaged copy is still the user's), the job runs, and after it
// each video is repaired (a regular file whose size and digest match the
// archive again), or its damaged copy gets its name back. Both steps hold
// the folder's lock; the job takes it itself in between.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "job/archive_verify.h"
#include "job/download_worker.h"
#include "util/text.h"

namespace vidlark {

struct RepairOutcome {
  Text id;
  Text file;  // the name the archive gives it now, code page 936
  bool repaired = false;
  Text why;  // why not: "已从主页消失", or the job's end
};

// "已修复：<file>", or "无法修复：<why>  <file>".
Text RepairOutcomeText(const RepairOutcome& settled);

struct RepairResult {
  bool inUse = false;                          // another job held the folder: nothing was touched
  JobOutcome outcome = JobOutcome::Cancelled;  // the job's
  // One outcome a missing or damaged video; none when the job was cancelled
  // (every name set aside is back, unless its video was fetched whole).
  std::vector<RepairOutcome> outcomes;
};

// How the ordinary job for the profile ended, and its final message.
struct RepairJobEnd {
  JobOutcome outcome = JobOutcome::Cancelled;
  Text message;
};

// Repairs `found` (what a check of `userFolder` found not whole): sets the
// damaged regular files aside as "<name>.damaged" (".damaged.2" and on when
// that is taken), runs `job` (the whole profile), and settles.
RepairResult RepairArchive(const std::filesystem::path& userFolder, const std::vector<CheckedVideo>& found,
                           const std::function<RepairJobEnd()>& job);

}  // namespace vidlark

// The repair of what a check of the archive found missing or damaged, around
// the ordinary job that fetches those videos again: damaged files are set
// aside first (never deleted: a damaged copy is still the user's), and after
// the job each is repaired, or its damaged copy gets its name back.
#pragma once

#include <filesystem>
#include <map>
#include <vector>

#include "job/archive_verify.h"
#include "job/download_worker.h"
#include "util/text.h"

namespace vidlark {

// Renames each damaged file of `notWhole` to "<name>.damaged" (".damaged.2"
// and on when that is taken); by video id, where each went.
std::map<Text, std::filesystem::path> SetDamagedAside(const std::filesystem::path& userFolder,
                                                      const std::vector<CheckedVideo>& notWhole);

struct RepairOutcome {
  Text id;
  Text file;  // the name the archive gives it now, code page 936
  bool repaired = false;
  Text why;  // why not: "已从主页消失", or the job's end
};

// "已修复：<file>", or "无法修复：<why>  <file>".
Text RepairOutcomeText(const RepairOutcome& settled);

// After the job (`outcome`, `message`): a missing or damaged video of
// `notWhole` is repaired when its file is there again; a damaged copy whose
// video was not fetched again gets its name back. One outcome a video.
std::vector<RepairOutcome> SettleRepair(const std::filesystem::path& userFolder,
                                        const std::vector<CheckedVideo>& notWhole,
                                        const std::map<Text, std::filesystem::path>& aside, JobOutcome outcome,
                                        const Text& message);

}  // namespace vidlark

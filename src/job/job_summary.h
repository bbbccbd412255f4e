// What a job did, counted by how each listed video ended, for the end of the
// job: the window's message box and the console runner's last lines.
#pragma once

#include <cstdint>
#include <filesystem>

#include "job/failure_reason.h"
#include "job/video_status.h"
#include "util/text.h"

namespace vidlark {

struct JobSummary {
  std::int32_t savedNow = 0;
  std::int32_t alreadySaved = 0;
  std::int32_t failed = 0;
  // Archived videos that a whole listing of the profile went without; 0 when
  // the job did not list the whole profile.
  std::int32_t gone = 0;
  std::filesystem::path folder;  // the user's folder
  // Why the job ended before its list did, when a list page (or the folder) is to blame.
  FailureReason endReason;

  void Count(VideoStatus status);
};

// "本次保存 3 个，已保存 5 个，失败 1 个", and "，已从主页消失 2 个" when some are gone
Text CountsText(const JobSummary& summary);
// "文件夹：<folder>"; the end messages name no folder, this does.
Text FolderText(const JobSummary& summary);
// The counts, and the folder on a line of its own.
Text SummaryText(const JobSummary& summary);
// "失败 2 个：再次开始下载会重试"; empty when nothing failed.
Text FailuresText(const JobSummary& summary);
// What the end message adds below the job's own words, a line each: the
// failures, why the list ended the job, the counts and the folder.
Text EndDetailsText(const JobSummary& summary);

}  // namespace vidlark

// A check of the followed profiles, as both front-ends run it: a quick check
// of each profile, and now and then a whole pass, the only listing that
// notices deleted videos; what each check records, and the one notice a
// check of them all gives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "job/download_worker.h"
#include "job/job_summary.h"
#include "settings/followed_profiles.h"
#include "util/text.h"

namespace vidlark {

// A quick check of a followed profile ends after this many videos in a row already saved.
inline constexpr std::int32_t kQuickCheckSaved = 3;
// A profile whose last whole pass is older than this is listed whole: only then are deleted videos noticed.
inline constexpr std::int64_t kWholePassEvery = std::int64_t{7} * 24 * 3600;

// How the job of one profile's check ended.
struct CheckEnd {
  JobOutcome outcome = JobOutcome::Cancelled;
  std::optional<JobSummary> summary;  // none when the job did not take its folder
  Text message;                       // the job's final message
  std::int32_t newlyGone = 0;         // videos it found gone for the first time
};

// Whether the profile saved in `userFolder` is due a whole pass at `now` (Unix seconds).
bool WholePassDue(const std::filesystem::path& userFolder, std::int64_t now);

// The `stopAtSaved` of the check of the profile saved in `userFolder`: none
// (a whole pass) when `full` or when one is due, else a quick check's.
std::int32_t CheckStopAtSaved(const std::filesystem::path& userFolder, bool full, std::int64_t now);

// What a check that ended as `end` at `at` (Unix seconds) records.
LastCheck CheckOf(const CheckEnd& end, std::int64_t at);

// How a check went, without its time: "新增 2 个，失败 0 个，已从主页消失 1 个",
// "无新视频", or "失败：" and its reason.
Text CheckOutcomeText(const LastCheck& check);
// The last check with its time ("2026-12-13 08:00 无新视频"), or "未记录".
Text LastCheckText(const std::optional<LastCheck>& check);
// A time as the lists of followed profiles show it: "2026-12-13 08:00", local time.
Text CheckTimeText(std::int64_t at);

// The one desktop notice of a check of the followed profiles: "3 位用户：新增 5 个，失败 1 个，
// 已从主页消失 2 个", and how many checks failed; empty when nothing changed.
Text CheckNotice(const std::vector<CheckEnd>& ends);

}  // namespace vidlark

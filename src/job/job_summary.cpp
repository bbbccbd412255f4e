/*
 * Tallies the final statuses into the summary and builds its end texts by joining fixed phrases
 * with the counts.
 */
#include "job/job_summary.h"

#include "util/code_page.h"
#include "util/file_path.h"

namespace vidlark {

void JobSummary::Count(VideoStatus status) {
  switch (status) {
    // Only the three final outcomes are counted; every other status leaves the summary unchanged.
    case VideoStatus::SavedNow: ++savedNow; break;
    case VideoStatus::AlreadySaved: ++alreadySaved; break;
    case VideoStatus::Failed: ++failed; break;
    case VideoStatus::Waiting:
    case VideoStatus::Downloading:
    case VideoStatus::Missing:
    case VideoStatus::Damaged:
    case VideoStatus::Unverified: break;
  }
}

namespace {

Text GoneText(const JobSummary& summary) {
  // Empty when nothing is gone, so the counts line ends with the failures.
  if (summary.gone == 0) return Text();
  return Local("，已从主页消失 ") + std::to_string(summary.gone) + Local(" 个");
}

}  // namespace

Text CountsText(const JobSummary& summary) {
  return Local("本次保存 ") + std::to_string(summary.savedNow) + Local(" 个，已保存 ") +
         std::to_string(summary.alreadySaved) + Local(" 个，失败 ") + std::to_string(summary.failed) + Local(" 个") +
         GoneText(summary);
}

Text FolderText(const JobSummary& summary) { return Local("文件夹：") + PathText(summary.folder); }

Text SummaryText(const JobSummary& summary) { return CountsText(summary) + "\n" + FolderText(summary); }

Text FailuresText(const JobSummary& summary) {
  if (summary.failed == 0) return Text();
  return Local("失败 ") + std::to_string(summary.failed) + Local(" 个：再次开始下载会重试");
}

Text EndDetailsText(const JobSummary& summary) {
  Text details;
  // An endReason that tests false adds no line.
  const Text reason = summary.endReason ? ReasonText(summary.endReason) : Text();
  // Empty parts are skipped, so a newline only ever separates two present lines; with no failures
  // and no reason, the result is just the counts line and the folder line.
  for (const Text& line : {FailuresText(summary), reason, SummaryText(summary)}) {
    if (line.empty()) continue;
    if (!details.empty()) details += "\n";
    details += line;
  }
  return details;
}

}  // namespace vidlark

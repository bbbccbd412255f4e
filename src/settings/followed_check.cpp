/*
 * Decides whether a followed profile's check lists it whole or stops early, turns how each check's
 * job ended into a LastCheck record, and formats records and a combined notice as text.
 * WholePassDue reads the archive's last whole pass, and CheckStopAtSaved turns that into the job's
 * stop count. CheckOf builds the record, and the text functions read LastCheck values or a list of
 * CheckEnd.
 */
#include "settings/followed_check.h"

#include <QDateTime>

#include "job/job_texts.h"
#include "job/user_archive.h"
#include "util/code_page.h"
#include "util/qt_text.h"

namespace vidlark {

bool WholePassDue(const std::filesystem::path& userFolder, std::int64_t now) {
  std::optional<std::int64_t> last = ReadArchive(userFolder).LastWholePass();
  // A pass recorded later than now (a clock once set ahead) counts as never:
  // trusting it would skip whole passes, and miss deletions, until that date.
  return !last || *last > now || now - *last > kWholePassEvery;
}

std::int32_t CheckStopAtSaved(const std::filesystem::path& userFolder, bool full, std::int64_t now) {
  // Zero asks for a whole pass. For example, with `full` false, a last pass 8 days ago exceeds
  // 604800 seconds and gives 0, while one a day ago gives kQuickCheckSaved, 3.
  return full || WholePassDue(userFolder, now) ? 0 : kQuickCheckSaved;
}

LastCheck CheckOf(const CheckEnd& end, std::int64_t at) {
  LastCheck check;
  check.at = at;
  check.finished = end.outcome == JobOutcome::Finished;
  if (end.summary) {
    check.saved = end.summary->savedNow;
    check.failed = end.summary->failed;
  }
  check.gone = end.newlyGone;
  if (!check.finished) {
    // The job's message, and why below it; a page that was not the list has no message of its own.
    Text reason = end.message;
    if (end.summary && end.summary->endReason) {
      // The separator only goes between two parts, so a reason with no message of its own does not
      // start with it.
      reason += (reason.empty() ? Text() : Local("：")) + ReasonText(end.summary->endReason);
    }
    check.reason = ToQString(reason);
  }
  return check;
}

Text CheckOutcomeText(const LastCheck& check) {
  if (!check.finished) return Local("失败：") + ToText(check.reason);
  // A finished check with all three counts zero reads as "无新视频" rather than a line of zeros.
  if (check.saved == 0 && check.failed == 0 && check.gone == 0) return Local("无新视频");
  return Local("新增 ") + std::to_string(check.saved) + Local(" 个，失败 ") + std::to_string(check.failed) +
         Local(" 个，已从主页消失 ") + std::to_string(check.gone) + Local(" 个");
}

Text CheckTimeText(std::int64_t at) { return ToText(QDateTime::fromSecsSinceEpoch(at).toString("yyyy-MM-dd HH:mm")); }

Text LastCheckText(const std::optional<LastCheck>& check) {
  if (!check) return Local("未记录");
  return CheckTimeText(check->at) + " " + CheckOutcomeText(*check);
}

Text CheckNotice(const std::vector<CheckEnd>& ends) {
  std::int32_t saved = 0;
  std::int32_t failed = 0;
  std::int32_t gone = 0;
  std::int32_t checksFailed = 0;
  for (const CheckEnd& end : ends) {
    // Cancelled checks add nothing to the totals, yet `ends.size()` in the notice still counts
    // their users.
    if (end.outcome == JobOutcome::Cancelled) continue;
    if (end.outcome != JobOutcome::Finished) ++checksFailed;
    if (end.summary) {
      saved += end.summary->savedNow;
      failed += end.summary->failed;
    }
    gone += end.newlyGone;
  }
  // Nothing new and no failed check gives an empty text, so no notice is shown.
  if (saved == 0 && failed == 0 && gone == 0 && checksFailed == 0) return Text();
  Text notice = std::to_string(ends.size()) + Local(" 位用户：新增 ") + std::to_string(saved) + Local(" 个，失败 ") +
                std::to_string(failed) + Local(" 个，已从主页消失 ") + std::to_string(gone) + Local(" 个");
  if (checksFailed > 0) notice += Local("；") + std::to_string(checksFailed) + Local(" 位用户检查失败");
  return notice;
}

}  // namespace vidlark

// A check of one profile's archive against its files, years after they were
// saved: each archived video is whole (its recorded size and digest), missing,
// or damaged (a size or a digest that differs); a line from before digests
// were recorded is checked by its size, and its digest recorded then, so
// that the next check is a full one. Nothing is asked of the service; the
// folder's lock is held, so that a job and a check never work in one folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include "job/download_worker.h"
#include "job/failure_reason.h"
#include "job/job_window.h"
#include "job/user_archive.h"
#include "job/video_status.h"
#include "util/run_control.h"
#include "util/text.h"

namespace vidlark {

struct CheckedVideo {
  enum class State { Whole, Missing, Damaged, Unverified };
  enum class Damage { None, Size, Content };
  ArchivedVideo video;  // as the archive has it
  State state = State::Whole;
  Damage damage = Damage::None;
  std::uint64_t sizeOnDisk = 0;  // of a file whose size differs
};

struct VerifyCounts {
  std::int32_t whole = 0;
  std::int32_t missing = 0;
  std::int32_t damaged = 0;
  std::int32_t unverified = 0;
};

struct VerifyProgress {
  std::int32_t filesDone = 0;
  std::int32_t files = 0;
  std::uint64_t bytesRead = 0;
};

struct VerifyResult {
  enum class Refusal { None, InUse, NotReadable, Cancelled };
  Refusal refusal = Refusal::None;
  std::error_code error;  // why the folder or its archive could not be read
  VerifyCounts counts;
  // Every video that is not whole, in the archive's order (by id).
  std::vector<CheckedVideo> notWhole;
  // Unverified lines whose digest was recorded by this check; an error when
  // they could not be written (the archive is read-only, say).
  std::int32_t digestsRecorded = 0;
  std::error_code recordError;
  // Names of archive lines that name no video (the archive itself, say):
  // ignored, and said.
  std::vector<std::string> ignoredLines;
};

// Checks the archive of `userFolder`. `checked` learns of each video that is
// not whole as it is found; `progress` of the files and bytes read, after
// each block. A cancelled `control` ends the check (Refusal::Cancelled).
VerifyResult VerifyArchive(const std::filesystem::path& userFolder, const RunControl& control,
                           const std::function<void(const CheckedVideo&)>& checked = {},
                           const std::function<void(const VerifyProgress&)>& progress = {});

// Why a video is not whole, as a value; and the status its row shows.
FailureReason ReasonOf(const CheckedVideo& video);
VideoStatus StatusOf(CheckedVideo::State state);
// The check as a job of the window: a row for each video that is not whole
// (its status and reason), the control's pause between blocks, and at the
// end one message with the counts, or why the check could not run.
JobOutcome VerifyWorker(JobWindow& window, const JobSettings& settings);

// "已忽略存档中的一行：它指向的不是视频文件 <name>".
Text IgnoredLineText(const std::string& name);
// "完好", "缺失", "损坏", "未校验".
Text StateText(CheckedVideo::State state);
// Why a video is not whole: "文件不在", "大小不符：收到 1,000 / 应为 65,536 字节",
// "内容已改变", "没有记录内容校验值：只核对了大小".
Text CheckReasonText(const CheckedVideo& video);
// "完好 N 个，缺失 M 个，损坏 K 个，未校验 U 个"
Text VerifyCountsText(const VerifyCounts& counts);
// Why the check of `userFolder` could not run: the folder in use, or not readable.
Text RefusalText(const VerifyResult& result, const std::filesystem::path& userFolder);

}  // namespace vidlark

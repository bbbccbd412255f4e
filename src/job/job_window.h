// What the download job uses of the main window, and nothing more: the job
// writes to it and never reads back what it wrote, and no call but ShowEnd
// waits for the user. The Qt window implements it for the program, the
// console runner for terminals, and tests implement it headless. Calls come
// from the job's thread, and SetVideoStatus and the progress calls from its
// download threads too; texts cross as code page 936 Text.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "job/date_filter.h"
#include "job/job_summary.h"
#include "job/user_archive.h"
#include "job/video_record.h"
#include "net/media_download.h"
#include "util/calendar.h"
#include "util/run_control.h"
#include "util/text.h"

namespace vidlark {

class JobWindow {
 public:
  virtual ~JobWindow() = default;

  // 选择框1 and 日期框1 as one value, which the window keeps current as they
  // change; it outlives the job.
  virtual const DateFilter& Filter() = 0;
  // The job has ended: called once, just before its final message. The window
  // is idle again (its start button reads "开始下载") and a new job may start
  // while the message is still open.
  virtual void JobEnded() = 0;

  // 超级列表框1: appends the video's row (its number, description, publish
  // time text, media URL and status) and has the list follow it to its last
  // row. Returns the row's index, counted from 0, at once: a window may show
  // the row a moment later, but shows every row, status and end in the order
  // the job made them.
  virtual std::int32_t AddVideoRow(const VideoRecord& video) = 0;
  // The status of the video's row (`video.row`) changed to `video.status`:
  // from Waiting to Downloading when its transfer starts, or to a final one.
  // `video.path` is its file's final path (the name may have changed since the
  // row was added); `video.failure` says why a Failed one failed.
  virtual void SetVideoStatus(const VideoRecord& video) = 0;

  // How far the file of `row` has got while it downloads. Called often from
  // inside the transfer: it must only record the figures and return at once.
  virtual void ShowDownloadProgress(std::int32_t /*row*/, const MediaDownloadProgress& /*progress*/) {}

  // The server asked the job to wait before its next request: `left` before
  // the next request for `row` (-1 when the video has no row yet); 0 when the
  // wait is over. Must return at once.
  virtual void ShowRetryWait(std::int32_t /*row*/, std::chrono::seconds /*left*/) {}

  // A server asked the job to slow down (a 429 or a "Retry-After"): its
  // downloads run one at a time until enough requests in a row succeeded
  // (`slowed` false again). Must return at once.
  virtual void ShowSlowedDown(bool /*slowed*/) {}

  // A whole listing of the profile went without this archived video, for the
  // first time: its creator deleted or hid it. Its file stays. Called on the
  // job's thread after the last row is final and before the end.
  virtual void ShowGone(const ArchivedVideo& /*video*/) {}

  // The job's end: a message box with no owner, the given title and one OK
  // button, with what the job did (`summary`, when it took its folder).
  // Returns once the user has closed it, or at once when `control` is cancelled.
  virtual void ShowEnd(const Text& title, const Text& text, const std::optional<JobSummary>& summary,
                       const RunControl& control) = 0;
};

}  // namespace vidlark

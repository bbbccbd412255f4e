// The window's side of JobWindow for one worker: the one piece of code that
// touches both threads. Rows, status changes and the job's end go into the
// window's feed without waiting; the window is woken when the feed was empty
// and applies it once a frame. Progress is only left in the mailbox. The
// final message is the one call that waits, for the user's OK, and that wait
// ends as soon as the worker's control is cancelled, so a window that is
// closing never deadlocks with a worker.
#pragma once

#include <memory>

#include "app/list_feed.h"
#include "app/progress_mailbox.h"
#include "job/job_window.h"

namespace vidlark::app {

class JobController;

class WindowBridge : public JobWindow {
 public:
  // `job`: the window's number for the job, on everything it puts. `filter`:
  // the date the job stops at, kept current on the window's thread.
  WindowBridge(JobController& controller, const DateFilter& filter, std::shared_ptr<ListFeed> feed,
               std::shared_ptr<ProgressMailbox> mailbox, std::uint64_t job);

  const DateFilter& Filter() override;
  void JobEnded() override;
  std::int32_t AddVideoRow(const VideoRecord& video) override;
  void SetVideoStatus(const VideoRecord& video) override;
  void ShowDownloadProgress(std::int32_t row, const MediaDownloadProgress& progress) override;
  void ShowRetryWait(std::int32_t row, std::chrono::seconds left) override;
  void ShowGone(const ArchivedVideo& video) override;
  void ShowEnd(const Text& title, const Text& text, const std::optional<JobSummary>& summary,
               const RunControl& control) override;

 private:
  void Put(ListEvent event);

  JobController& controller_;
  const DateFilter& filter_;
  std::shared_ptr<ListFeed> feed_;
  std::shared_ptr<ProgressMailbox> mailbox_;
  const std::uint64_t job_;
  // The job's thread only: the list was cleared for this job, and its rows
  // are numbered in the order it lists them.
  std::int32_t nextRow_ = 0;
};

}  // namespace vidlark::app

// The hand-over from a job to the window's list: the job appends what it
// tells the list (rows, status changes, its end, its final message) without
// waiting for the window's thread; the window takes everything at once, once
// a frame, and applies it in the order it was told. Nothing is dropped or
// reordered; only the final message is waited for, until the user closes it.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "job/job_summary.h"
#include "job/video_record.h"
#include "util/run_control.h"
#include "util/text.h"

namespace vidlark::app {

// The final message of a job, which the job waits on until it is closed.
class MessageClosed {
 public:
  void Close();
  // Until closed (true), or false at once when `control` is cancelled.
  bool Await(const RunControl& control);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool closed_ = false;
};

struct ListEvent {
  enum class Kind {
    Row,       // `video` is listed (its row the next one)
    Status,    // `video.row` has `video.status`, `video.path` and `video.failure`
    Gone,      // `video` (its description, time and file in `video.path`) left the profile
    JobEnded,  // the job has ended: the window is idle again
    Message,   // the final message: `title`, `text`, `summary`, `closed`
  };
  Kind kind = Kind::Row;
  std::uint64_t job = 0;  // which of the window's jobs told it
  VideoRecord video;
  Text title;
  Text text;
  std::optional<JobSummary> summary;
  std::shared_ptr<MessageClosed> closed;
};

class ListFeed {
 public:
  // The job's side: appends the event. True when the feed was empty, so that
  // the window is to be woken; it takes whatever comes meanwhile with it.
  bool Put(ListEvent event);
  // The window's side: everything put so far, oldest first.
  std::vector<ListEvent> TakeAll();
  // Rows put and not yet taken; for tests.
  std::size_t RowsWaiting() const;
  // Nothing put is still waiting for the window; for tests.
  bool Empty() const;

 private:
  mutable std::mutex mutex_;
  std::vector<ListEvent> events_;
};

}  // namespace vidlark::app

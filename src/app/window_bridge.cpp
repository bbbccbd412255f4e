/*
 * Turns the job's JobWindow calls into ListEvents for the window's feed and into progress entries
 * in the mailbox, and it numbers the job's rows. Put is the one way into the feed. It stamps each
 * event with the job number. It posts a single queued wake to the controller only when feed_->Put
 * reports that one is needed. ShowEnd is the only call that blocks: it holds its own reference to
 * the event's MessageClosed and waits on it after the event is handed over.
 */
#include "app/window_bridge.h"

#include <QMetaObject>

#include "app/job_controller.h"

namespace vidlark::app {

WindowBridge::WindowBridge(JobController& controller, const DateFilter& filter, std::shared_ptr<ListFeed> feed,
                           std::shared_ptr<ProgressMailbox> mailbox, std::uint64_t job)
    : controller_(controller), filter_(filter), feed_(std::move(feed)), mailbox_(std::move(mailbox)), job_(job) {}

void WindowBridge::Put(ListEvent event) {
  // This overwrites any job number the caller set, so every event that reaches the feed carries
  // this bridge's job.
  event.job = job_;
  if (!feed_->Put(std::move(event))) return;  // the window is woken already
  // The controller is the context: should it be gone, the wake is dropped.
  JobController* controller = &controller_;
  // Because the call is queued, FeedArrived runs later on the controller's thread, not on the
  // job's thread that called Put.
  QMetaObject::invokeMethod(
      controller, [controller] { controller->FeedArrived(); }, Qt::QueuedConnection);
}

// The window keeps it current on its own thread; the job reads it from its own.
const DateFilter& WindowBridge::Filter() { return filter_; }

void WindowBridge::JobEnded() {
  ListEvent ended;
  ended.kind = ListEvent::Kind::JobEnded;
  Put(std::move(ended));
}

std::int32_t WindowBridge::AddVideoRow(const VideoRecord& video) {
  ListEvent row;
  row.kind = ListEvent::Kind::Row;
  row.video = video;
  // Rows are numbered in the order they are added: the first call gets 0, the next 1, and so on,
  // and each call returns the number it stored.
  row.video.row = nextRow_;
  Put(std::move(row));
  return nextRow_++;
}

void WindowBridge::SetVideoStatus(const VideoRecord& video) {
  ListEvent status;
  status.kind = ListEvent::Kind::Status;
  status.video = video;
  Put(std::move(status));
}

void WindowBridge::ShowDownloadProgress(std::int32_t row, const MediaDownloadProgress& progress) {
  mailbox_->Put(row, progress);
}

void WindowBridge::ShowRetryWait(std::int32_t row, std::chrono::seconds left) {
  if (row < 0) return;  // a page's wait: no row shows it yet
  // A positive wait becomes a deadline on the monotonic clock, so 30 s left gives now + 30 s. A
  // wait of zero or less stores no deadline and clears the row's wait.
  mailbox_->PutWait(row, left.count() > 0 ? std::optional(std::chrono::steady_clock::now() + left) : std::nullopt);
}

void WindowBridge::ShowGone(const ArchivedVideo& video) {
  ListEvent gone;
  gone.kind = ListEvent::Kind::Gone;
  gone.video.id = video.id;
  gone.video.description = video.description;
  gone.video.publishTimeText = video.publishTimeText;
  // Going through std::u8string makes the path read the file name's bytes as UTF-8.
  gone.video.path = std::filesystem::path(std::u8string(video.file.begin(), video.file.end()));
  Put(std::move(gone));
}

void WindowBridge::ShowEnd(const Text& title, const Text& text, const std::optional<JobSummary>& summary,
                           const RunControl& control) {
  ListEvent message;
  message.kind = ListEvent::Kind::Message;
  message.title = title;
  message.text = text;
  message.summary = summary;
  message.closed = std::make_shared<MessageClosed>();
  // This copy keeps the MessageClosed alive after the event is moved into the feed, so the job
  // waits on the same object the window receives.
  std::shared_ptr<MessageClosed> closed = message.closed;
  Put(std::move(message));
  closed->Await(control);
}

}  // namespace vidlark::app

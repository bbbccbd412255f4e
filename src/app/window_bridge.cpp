#include "app/window_bridge.h"

#include <QMetaObject>

#include "app/main_window.h"

namespace vidlark::app {

void WindowBridge::Handover::Finish() {
  std::lock_guard lock(mutex);
  finished = true;
  done.notify_all();
}

WindowBridge::WindowBridge(MainWindow& window, const RunControl& control, std::shared_ptr<ProgressMailbox> mailbox)
    : window_(window), control_(control), mailbox_(std::move(mailbox)) {}

template <typename Result>
Result WindowBridge::OnWindowThread(std::function<Result(MainWindow&)> task) {
  auto slot = std::make_shared<Slot<Result>>();
  MainWindow* window = &window_;
  // The window is the context: should it be gone, the call is dropped and the
  // (then cancelled) worker stops waiting by itself.
  QMetaObject::invokeMethod(
      window,
      [slot, window, task = std::move(task)] {
        {
          std::lock_guard lock(slot->mutex);
          if (slot->abandoned) return;
        }
        Result value = task(*window);
        std::lock_guard lock(slot->mutex);
        slot->value = std::move(value);
        slot->finished = true;
        slot->done.notify_all();
      },
      Qt::QueuedConnection);
  if (!Await(*slot, control_)) return Result{};
  std::lock_guard lock(slot->mutex);
  return slot->value;
}

bool WindowBridge::Await(Handover& handover, const RunControl& control) const {
  // A cancel wakes the wait: a window that is closing never waits for a worker.
  RunControl::Waker waker(control, [&handover] {
    { std::lock_guard lock(handover.mutex); }
    handover.done.notify_all();
  });
  std::unique_lock lock(handover.mutex);
  handover.done.wait(lock, [&] { return handover.finished || control.IsCancelled(); });
  if (!handover.finished) handover.abandoned = true;
  return handover.finished;
}

// The window keeps it current on its own thread; the job reads it from its own.
const DateFilter& WindowBridge::Filter() { return window_.Filter(); }

void WindowBridge::JobEnded() {
  OnWindowThread<bool>([](MainWindow& window) {
    window.JobEnded();
    return true;
  });
}

std::int32_t WindowBridge::AddVideoRow(const VideoRecord& video) {
  return OnWindowThread<std::int32_t>([video](MainWindow& window) {
    std::int32_t row = window.List().AddVideoRow(video);
    window.RepaintAndScrollListToBottom();
    return row;
  });
}

void WindowBridge::SetVideoStatus(const VideoRecord& video) {
  OnWindowThread<bool>([row = video.row, status = video.status, path = video.path, failure = video.failure,
                        mailbox = mailbox_](MainWindow& window) {
    window.List().SetStatus(row, status, path, failure);
    if (IsFinal(status)) mailbox->Forget(row);
    return true;
  });
}

void WindowBridge::ShowDownloadProgress(std::int32_t row, const MediaDownloadProgress& progress) {
  mailbox_->Put(row, progress);
}

void WindowBridge::ShowRetryWait(std::int32_t row, std::chrono::seconds left) {
  if (row < 0) return;  // a page's wait: no row shows it yet
  mailbox_->PutWait(row, left.count() > 0 ? std::optional(std::chrono::steady_clock::now() + left) : std::nullopt);
}

void WindowBridge::ShowEnd(const Text& title, const Text& text, const std::optional<JobSummary>& summary,
                           const RunControl& control) {
  auto closed = std::make_shared<Handover>();
  bool shown = OnWindowThread<bool>([title, text, summary, closed](MainWindow& window) {
    window.OpenMessage(title, text, summary, [closed] { closed->Finish(); });
    return true;
  });
  if (shown) Await(*closed, control);
}

}  // namespace vidlark::app

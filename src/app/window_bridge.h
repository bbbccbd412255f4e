// The window's side of JobWindow for one worker: the one piece of code that
// touches both threads. Each call is carried out on the window's thread while
// the worker waits, as a sent message would be; unlike a blocking queued
// connection the wait ends as soon as the worker's control is cancelled, so a
// window that is closing never deadlocks with a worker. Progress is only left
// in the mailbox, without waiting.
#pragma once

#include <QObject>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "app/progress_mailbox.h"
#include "job/job_window.h"

namespace vidlark::app {

class MainWindow;

class WindowBridge : public JobWindow {
 public:
  WindowBridge(MainWindow& window, const RunControl& control, std::shared_ptr<ProgressMailbox> mailbox);

  const DateFilter& Filter() override;
  void JobEnded() override;
  std::int32_t AddVideoRow(const VideoRecord& video) override;
  void SetVideoStatus(const VideoRecord& video) override;
  void ShowDownloadProgress(std::int32_t row, const MediaDownloadProgress& progress) override;
  void ShowRetryWait(std::int32_t row, std::chrono::seconds left) override;
  void ShowEnd(const Text& title, const Text& text, const std::optional<JobSummary>& summary,
               const RunControl& control) override;

 private:
  // What one call hands back, and whether it has been carried out.
  struct Handover {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    void Finish();
  };
  template <typename Result>
  struct Slot : Handover {
    Result value{};
  };

  // Runs `task` on the window's thread and returns its result, or a default
  // value once the control is cancelled.
  template <typename Result>
  Result OnWindowThread(std::function<Result(MainWindow&)> task);
  // Waits until the handover is finished (true) or the control is cancelled (false).
  bool Await(Handover& handover, const RunControl& control) const;

  MainWindow& window_;
  const RunControl& control_;
  std::shared_ptr<ProgressMailbox> mailbox_;
};

}  // namespace vidlark::app

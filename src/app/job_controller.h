// The window's jobs, without a widget: the workers and their threads, the
// state the start button shows (idle, running, paused), the list of videos
// the newest job fills, and the hand-over of what each job tells the window
// to the route of its kind. The window's thread only.
#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "app/job_route.h"
#include "app/job_threads.h"
#include "app/list_feed.h"
#include "app/progress_mailbox.h"
#include "app/video_list_model.h"

class QTimer;

namespace vidlark::app {

enum class JobState { Idle, Running, Paused };

class JobController : public QObject {
  Q_OBJECT

 public:
  // What the list's view does for the controller: follow the newest row, and
  // paint now (so that a frame's cost is known).
  struct ListView {
    std::function<void()> followNewestRow;
    std::function<void()> paintNow;
  };

  explicit JobController(QObject* parent = nullptr);
  ~JobController() override;

  void SetListView(ListView view) { view_ = std::move(view); }
  VideoListModel& List() { return model_; }

  JobState State() const { return state_; }
  bool Busy() const { return state_ != JobState::Idle; }
  // The window is busy from the press on, also while a job is still being
  // prepared (the keyring asked): a pause pressed meanwhile holds the job
  // from its start.
  void SetState(JobState state);
  // Running ⇄ Paused, for the newest job.
  void TogglePause();

  // Starts the job `work` (the download job unless said) for `settings`; what
  // it tells the window goes to `route`; `ended` learns how it ended, once its
  // worker has returned.
  void Start(JobSettings settings, std::shared_ptr<JobRoute> route, std::function<void(JobOutcome)> ended = {},
             JobThreads::Work work = &DownloadWorker);
  // The list, and the progress of the last job, go.
  void ClearList();

  // The window closes: every job is cancelled, and no job starts any more.
  // True when none is left to wait for; else allReturned() follows.
  bool Close();
  bool Closing() const { return closing_; }

  // A job put something into the feed while it was empty: it is applied with the next frame.
  void FeedArrived();
  // Rows the newest job has listed: shown, or on their way. For tests.
  std::size_t RowsListed() const;
  std::size_t WorkerCount() const { return jobs_.Count(); }
  bool NewestWorkerIsParked() const { return jobs_.NewestIsParked(); }
  // Parked, and all it told the list is shown. For tests.
  bool ParkedAndShown() const { return jobs_.NewestIsParked() && feed_->Empty(); }

 signals:
  // The state changed: the button's caption, and whether the window is busy.
  void stateChanged();
  // The window was closed and every worker has returned.
  void allReturned();

 private:
  // Applies what the jobs put into the feed, in order: rows in one insertion
  // each run of them, status changes, the end, the final message once every
  // row before it is on screen.
  void Drain();
  void CollectProgress();

  VideoListModel model_;
  ListView view_;
  std::shared_ptr<ListFeed> feed_ = std::make_shared<ListFeed>();
  std::shared_ptr<ProgressMailbox> mailbox_ = std::make_shared<ProgressMailbox>();
  JobState state_ = JobState::Idle;
  bool closing_ = false;
  // Every job gets a number, which it puts on all it tells the window; its
  // route is found by it, and is kept as long as the job may still speak.
  std::uint64_t jobsStarted_ = 0;
  std::map<std::uint64_t, std::shared_ptr<JobRoute>> routes_;
  QTimer* progressTimer_ = nullptr;
  // Once a frame at most: the feed is applied, the list scrolled and painted.
  QTimer* frameTimer_ = nullptr;
  std::chrono::steady_clock::time_point nextFrame_;
  // Last: its workers are cancelled and joined before what they use goes.
  JobThreads jobs_;
};

}  // namespace vidlark::app

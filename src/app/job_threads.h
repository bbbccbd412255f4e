// The window's download workers: each runs on a thread of its own with its
// control and its side of the window; one that has returned is joined on the
// window's thread; all are cancelled when the window closes. Pause and resume
// act on the newest only: an older one may still wait on its final message.
#pragma once

#include <QObject>
#include <functional>
#include <list>
#include <memory>
#include <thread>

#include "job/download_worker.h"

namespace vidlark::app {

class JobThreads : public QObject {
  Q_OBJECT

 public:
  JobThreads() = default;
  // Cancels what is left and joins it.
  ~JobThreads() override;

  // Starts a worker for `settings`, whose control is set here; it talks to the
  // window through what `windowFor` makes for that control. `ended`, when
  // given, learns how the job ended, on this thread, once its worker returned.
  // `work`: the job's thread procedure, the download job unless said.
  using Work = std::function<JobOutcome(JobWindow&, const JobSettings&)>;
  void Start(JobSettings settings, const std::function<std::unique_ptr<JobWindow>(const RunControl&)>& windowFor,
             std::function<void(JobOutcome)> ended = {}, Work work = &DownloadWorker);
  void PauseNewest();
  void ResumeNewest();
  void CancelAll();
  // Workers alive, for tests and the close.
  std::size_t Count() const { return jobs_.size(); }
  // Whether the newest worker is held by the pause right now; for tests.
  bool NewestIsParked() const;

 signals:
  // A worker has returned and been joined; `Count()` tells how many are left.
  void finished();

 private:
  struct Job {
    RunControl control;
    JobSettings settings;
    std::unique_ptr<JobWindow> window;
    std::function<void(JobOutcome)> ended;
    JobOutcome outcome = JobOutcome::Cancelled;  // written by the worker before it posts its end
    std::thread thread;
  };
  void Finished(Job* job);

  std::list<std::unique_ptr<Job>> jobs_;
  Job* newest_ = nullptr;
};

}  // namespace vidlark::app

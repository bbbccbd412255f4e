#include "app/job_threads.h"

#include <QMetaObject>
#include <algorithm>
#include <system_error>

namespace vidlark::app {

JobThreads::~JobThreads() {
  // Normally every worker has returned by now; this only makes sure of it.
  CancelAll();
  for (auto& job : jobs_) {
    if (job->thread.joinable()) job->thread.join();
  }
}

void JobThreads::Start(JobSettings settings,
                       const std::function<std::unique_ptr<JobWindow>(const RunControl&)>& windowFor,
                       std::function<void(JobOutcome)> ended, Work work) {
  auto job = std::make_unique<Job>();
  job->ended = std::move(ended);
  job->settings = std::move(settings);
  job->settings.control = &job->control;
  job->window = windowFor(job->control);
  Job* started = job.get();
  try {
    job->thread = std::thread([this, started, work] {
      started->outcome = work(*started->window, started->settings);
      QMetaObject::invokeMethod(
          this, [this, started] { Finished(started); }, Qt::QueuedConnection);
    });
  } catch (const std::system_error&) {
    // No thread: nothing is reported, and the caption toggles with no worker behind it.
    newest_ = nullptr;
    return;
  }
  jobs_.push_front(std::move(job));
  newest_ = started;
}

void JobThreads::PauseNewest() {
  if (newest_ != nullptr) newest_->control.Pause();
}

void JobThreads::ResumeNewest() {
  if (newest_ != nullptr) newest_->control.Resume();
}

void JobThreads::CancelAll() {
  for (auto& job : jobs_) job->control.Cancel();
}

bool JobThreads::NewestIsParked() const { return newest_ != nullptr && newest_->control.IsParked(); }

void JobThreads::Finished(Job* job) {
  auto found = std::find_if(jobs_.begin(), jobs_.end(), [job](const auto& held) { return held.get() == job; });
  if (found == jobs_.end()) return;
  // The worker posted this as its last act; the join only waits for its thread to end.
  if ((*found)->thread.joinable()) (*found)->thread.join();
  if (newest_ == job) newest_ = nullptr;
  std::function<void(JobOutcome)> ended = std::move((*found)->ended);
  const JobOutcome outcome = (*found)->outcome;
  jobs_.erase(found);
  if (ended) ended(outcome);
  emit finished();
}

}  // namespace vidlark::app

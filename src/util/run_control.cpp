/*
 * Holds a job's pause and cancel state under `mutex_`. Pause, Resume and Cancel change it, notify
 * `changed_`, and then run every registered Waker, so that waits on other conditions wake as well.
 * Workers block in WaitWhilePaused, WaitFor or WaitForChange; the parked and worker counts that
 * IsParked compares are kept under the same mutex. A thread-local pointer set by Scope lets code
 * find its control without being handed it.
 */
#include "util/run_control.h"

namespace vidlark {
namespace {
// One per thread; Scope saves and restores it, so scopes nest.
thread_local const RunControl* currentControl = nullptr;
}  // namespace

void RunControl::Pause() {
  {
    std::lock_guard lock(mutex_);
    // Only the first of repeated Pause calls records the start, so a second Pause does not restart
    // the pause timing.
    if (!paused_) pausedSince_ = std::chrono::steady_clock::now();
    paused_ = true;
    changed_.notify_all();
  }
  // The wakes run after `mutex_` is released. A waiter inside WaitForChange holds its own lock and
  // takes `mutex_`; running a wake, which takes that waiter's lock, under `mutex_` would lock in
  // the opposite order.
  WakeOthers();
}

void RunControl::Resume() {
  {
    std::lock_guard lock(mutex_);
    // A pause from 10 s to 13 s adds 3 s; a Resume while running adds nothing.
    if (paused_) pausedBefore_ += std::chrono::steady_clock::now() - pausedSince_;
    paused_ = false;
    changed_.notify_all();
  }
  WakeOthers();
}

std::chrono::steady_clock::duration RunControl::PausedTime() const {
  std::lock_guard lock(mutex_);
  return pausedBefore_ +
         (paused_ ? std::chrono::steady_clock::now() - pausedSince_ : std::chrono::steady_clock::duration{});
}

void RunControl::Cancel() {
  {
    std::lock_guard lock(mutex_);
    // Cancelling leaves `paused_` as it is: every wait checks `cancelled_` before it looks at the
    // pause.
    cancelled_ = true;
    changed_.notify_all();
  }
  WakeOthers();
}

void RunControl::WakeOthers() const {
  std::lock_guard lock(wakersMutex_);
  // The wake runs with `wakersMutex_` held, so a Waker's destructor waits for a running wake to
  // finish before `wake_` is destroyed.
  for (const std::function<void()>* wake : wakers_) (*wake)();
}

RunControl::Waker::Waker(const RunControl& control, std::function<void()> wake)
    : control_(control), wake_(std::move(wake)) {
  std::lock_guard lock(control_.wakersMutex_);
  // Registers the address of the member; Waker cannot be copied, so that address stays valid for
  // its whole life.
  control_.wakers_.push_back(&wake_);
}

RunControl::Waker::~Waker() {
  std::lock_guard lock(control_.wakersMutex_);
  control_.wakers_.remove(&wake_);
}

bool RunControl::IsPaused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

bool RunControl::IsCancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

bool RunControl::IsParked() const {
  std::lock_guard lock(mutex_);
  // With 2 workers, one parked thread gives false and two give true. With no workers, one parked
  // thread is enough, and none gives false.
  return parked_ > 0 && parked_ >= workers_;
}

void RunControl::ParkWhilePaused(std::unique_lock<std::mutex>& lock) const {
  // Called with `mutex_` held. It returns at once when the control is not paused or is already
  // cancelled.
  ++parked_;
  changed_.wait(lock, [this] { return !paused_ || cancelled_; });
  --parked_;
}

bool RunControl::WaitWhilePaused() const {
  std::unique_lock lock(mutex_);
  ParkWhilePaused(lock);
  return !cancelled_;
}

void RunControl::WaitForChange(std::unique_lock<std::mutex>& lock, std::condition_variable& changed) const {
  // The caller's lock is released before parking, so the deciding thread's Waker, which takes that
  // lock, is not blocked for the length of the pause.
  if (IsPaused() && !IsCancelled()) {
    lock.unlock();
    WaitWhilePaused();
    lock.lock();
    return;
  }
  // The waker takes the caller's lock before it notifies: a pause or cancel
  // since the caller's look cannot slip past this wait.
  changed.wait(lock);
}

bool RunControl::WaitFor(std::chrono::steady_clock::duration duration) const {
  using Clock = std::chrono::steady_clock;
  std::unique_lock lock(mutex_);
  // Only time spent in the unpaused wait is subtracted. WaitFor(10 s) paused after 4 s parks with
  // 6 s left, then waits those 6 s after the resume.
  Clock::duration left = duration;
  while (!cancelled_) {
    if (paused_) {
      ParkWhilePaused(lock);
      continue;
    }
    if (left <= Clock::duration::zero()) return true;
    Clock::time_point started = Clock::now();
    // Stops early on a pause or a cancel; a spurious wakeup just subtracts the time elapsed and
    // loops.
    changed_.wait_until(lock, started + left, [this] { return paused_ || cancelled_; });
    left -= Clock::now() - started;
  }
  return false;
}

const RunControl* RunControl::Current() { return currentControl; }

RunControl::Scope::Scope(const RunControl* control) : control_(control), previous_(currentControl) {
  currentControl = control;
  if (control_ != nullptr) {
    std::lock_guard lock(control_->mutex_);
    // Counted under `mutex_` because IsParked reads it there.
    ++control_->workers_;
  }
}

RunControl::Scope::~Scope() {
  if (control_ != nullptr) {
    std::lock_guard lock(control_->mutex_);
    --control_->workers_;
  }
  currentControl = previous_;
}

}  // namespace vidlark

// Pause and cancel for a long-running job, shared between the thread that
// decides (the window) and the thread that works (the download worker).
// The worker checks it between steps and while waiting on the network; the
// deciding side never waits on the worker.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>

namespace vidlark {

class RunControl {
 public:
  void Pause();
  void Resume();
  void Cancel();

  bool IsPaused() const;
  bool IsCancelled() const;
  // How long the control has been paused in all, up to now.
  std::chrono::steady_clock::duration PausedTime() const;

  // Whether the workers are held by the pause right now (inside WaitWhilePaused
  // or a paused WaitFor): every thread inside a Scope of this control, or at
  // least one thread when none is. From then on they start nothing until resumed.
  bool IsParked() const;

  // Blocks while paused. Returns false once cancelled (at once when it already is).
  bool WaitWhilePaused() const;

  // Waits `duration` of running time: time spent paused does not count. Returns
  // true when it has passed, false at once when cancelled.
  bool WaitFor(std::chrono::steady_clock::duration duration) const;

  // One turn of a wait on the caller's own condition `changed`, under the
  // caller's `lock`: while paused (and not cancelled) it parks like every
  // other worker, the lock released meanwhile; else it waits for a notify,
  // which the caller's Waker sends on a pause or cancel. The caller looks at
  // its own state and at IsCancelled() again after each turn.
  void WaitForChange(std::unique_lock<std::mutex>& lock, std::condition_variable& changed) const;

  // The control in force on the calling thread; network transfers started on a
  // thread observe it without being handed it. nullptr when none is set.
  static const RunControl* Current();

  // Wakes a wait of its owner's (on a condition of its own) whenever the
  // control is paused, resumed or cancelled, for as long as it lives: `wake`
  // runs on the deciding thread, holding none of the control's locks, and
  // must only notify (taking the waiter's own lock first, so that no wake is
  // lost between the waiter's look at the control and its wait). It must not
  // be destroyed while its owner holds the lock that `wake` takes.
  class Waker {
   public:
    Waker(const RunControl& control, std::function<void()> wake);
    ~Waker();
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;

   private:
    const RunControl& control_;
    std::function<void()> wake_;
  };

  // Makes a control current on this thread for the lifetime of the scope; the
  // thread counts as one of the control's workers meanwhile.
  class Scope {
   public:
    explicit Scope(const RunControl* control);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    const RunControl* control_;
    const RunControl* previous_;
  };

 private:
  void ParkWhilePaused(std::unique_lock<std::mutex>& lock) const;
  void WakeOthers() const;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool paused_ = false;
  bool cancelled_ = false;
  mutable int parked_ = 0;   // threads waiting out the pause
  mutable int workers_ = 0;  // threads inside a Scope of this control
  std::chrono::steady_clock::time_point pausedSince_;
  std::chrono::steady_clock::duration pausedBefore_{};  // of pauses that have ended
  // The wakes of others' waits; their own lock, held while they run.
  mutable std::mutex wakersMutex_;
  mutable std::list<const std::function<void()>*> wakers_;
};

}  // namespace vidlark

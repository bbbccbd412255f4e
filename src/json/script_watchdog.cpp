/*
 * A single process-wide thread, started on the first use of Instance, keeps the registered
 * EngineDeadlines and every 20 ms interrupts each one whose stored deadline has passed. Arm only
 * stores a deadline and takes no lock. Disarm and InterruptIfDue both take the engine's mutex, so
 * an interruption and the end of an evaluation never interleave.
 */
#include "json/script_watchdog.h"

#include <QJSEngine>
#include <condition_variable>
#include <set>
#include <thread>

namespace vidlark {
namespace {

constexpr std::chrono::milliseconds kLookInterval{20};

class Watchdog {
 public:
  static Watchdog& Instance() {
    static Watchdog watchdog;
    return watchdog;
  }
  void Add(EngineDeadline* engine) {
    std::lock_guard lock(mutex_);
    engines_.insert(engine);
    changed_.notify_all();
  }
  void Remove(EngineDeadline* engine) {
    std::lock_guard lock(mutex_);
    engines_.erase(engine);
  }
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

 private:
  Watchdog() : thread_([this] { Loop(); }) {}
  void Loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (engines_.empty()) {
        // With no engines the thread sleeps until Add notifies it or the destructor sets
        // stopping_.
        changed_.wait(lock);
        continue;
      }
      auto now = std::chrono::steady_clock::now();
      // The scan holds the watchdog mutex, so Remove waits for it to end, and an EngineDeadline is
      // not destroyed while it is being scanned.
      for (EngineDeadline* engine : engines_) engine->InterruptIfDue(now);
      changed_.wait_for(lock, kLookInterval);
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<EngineDeadline*> engines_;
  bool stopping_ = false;
  std::thread thread_;
};

std::int64_t Ticks(std::chrono::steady_clock::time_point time) { return time.time_since_epoch().count(); }

}  // namespace

EngineDeadline::EngineDeadline(QJSEngine* engine) : engine_(engine) { Watchdog::Instance().Add(this); }

EngineDeadline::~EngineDeadline() { Watchdog::Instance().Remove(this); }

void EngineDeadline::Arm(std::chrono::milliseconds limit) {
  deadline_.store(Ticks(std::chrono::steady_clock::now() + limit));
}

void EngineDeadline::Disarm() {
  std::lock_guard lock(mutex_);
  deadline_.store(0);
  // Only an evaluation that was actually interrupted lifts the engine's interruption, so the next
  // call runs normally.
  if (fired_.exchange(false)) engine_->setInterrupted(false);
}

void EngineDeadline::InterruptIfDue(std::chrono::steady_clock::time_point now) {
  std::int64_t deadline = deadline_.load();
  // Unlocked first look; an idle engine (deadline 0) or one not yet due costs no lock.
  if (deadline == 0 || Ticks(now) < deadline) return;
  std::lock_guard lock(mutex_);
  // Looked at again under the lock: the evaluation may just have ended.
  if (deadline_.load() == 0 || fired_) return;
  fired_.store(true);
  engine_->setInterrupted(true);
}

}  // namespace vidlark

// One background thread that interrupts script evaluations running past their
// deadline. An engine registers once for its lifetime; an evaluation then only
// stores its deadline in the engine's own slot, so evaluating costs neither a
// shared lock nor a wake-up of the watchdog's thread. The thread looks at the
// registered engines a few dozen times a second while there are any.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

class QJSEngine;

namespace vidlark {

// What the watchdog and one engine share.
class EngineDeadline {
 public:
  explicit EngineDeadline(QJSEngine* engine);
  ~EngineDeadline();
  EngineDeadline(const EngineDeadline&) = delete;
  EngineDeadline& operator=(const EngineDeadline&) = delete;

  // Called by the evaluating thread around one evaluation. Disarm leaves the
  // engine usable again, interrupted or not.
  void Arm(std::chrono::milliseconds limit);
  void Disarm();

  // Whether the running evaluation has been interrupted.
  bool Fired() const { return fired_.load(); }
  // Called by the watchdog: interrupts the engine once its deadline has passed.
  void InterruptIfDue(std::chrono::steady_clock::time_point now);

 private:
  QJSEngine* engine_;
  // Serialises the watchdog's interruption with the end of an evaluation, so
  // that an interruption never lands on the next one. Held only for moments.
  std::mutex mutex_;
  std::atomic<std::int64_t> deadline_{0};  // steady-clock ticks; 0 when idle
  std::atomic<bool> fired_{false};
};

// Arms an engine's deadline for one scope.
class ScopedScriptDeadline {
 public:
  ScopedScriptDeadline(EngineDeadline& deadline, std::chrono::milliseconds limit) : deadline_(deadline) {
    deadline_.Arm(limit);
  }
  ~ScopedScriptDeadline() { deadline_.Disarm(); }
  ScopedScriptDeadline(const ScopedScriptDeadline&) = delete;
  ScopedScriptDeadline& operator=(const ScopedScriptDeadline&) = delete;
  bool expired() const { return deadline_.Fired(); }

 private:
  EngineDeadline& deadline_;
};

}  // namespace vidlark

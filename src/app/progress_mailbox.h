// Where a worker leaves the latest download figures of a row without waiting;
// the window collects them on its own timer, so that progress never floods
// the window's thread however often the transfer reports.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include "net/media_download.h"

namespace vidlark::app {

class ProgressMailbox {
 public:
  // Worker side: replaces what the row had left before.
  void Put(std::int32_t row, const MediaDownloadProgress& progress) {
    std::lock_guard lock(mutex_);
    latest_[row] = progress;
  }
  // Worker side: until when the row waits for its server; nullopt: no longer.
  using WaitUntil = std::optional<std::chrono::steady_clock::time_point>;
  void PutWait(std::int32_t row, WaitUntil until) {
    std::lock_guard lock(mutex_);
    waits_[row] = until;
  }
  // Window side: everything left since the last call.
  std::map<std::int32_t, MediaDownloadProgress> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(latest_, {});
  }
  std::map<std::int32_t, WaitUntil> TakeWaits() {
    std::lock_guard lock(mutex_);
    return std::exchange(waits_, {});
  }
  // Window side: the row's status is final, so figures still waiting are stale.
  void Forget(std::int32_t row) {
    std::lock_guard lock(mutex_);
    latest_.erase(row);
    waits_.erase(row);
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    latest_.clear();
    waits_.clear();
  }

 private:
  std::mutex mutex_;
  std::map<std::int32_t, MediaDownloadProgress> latest_;
  std::map<std::int32_t, WaitUntil> waits_;
};

}  // namespace vidlark::app

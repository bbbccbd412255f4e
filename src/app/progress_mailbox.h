// Where a worker leaves the latest download figures of a row without waiting;
// the window collects them on its own timer, so that progress never floods
// the window's thread however often the transfer reports.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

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
  // Window side: everything left since the last call for the rows it shows
  // (below `rowsShown`); what a row still on its way to the list had is kept for it.
  std::map<std::int32_t, MediaDownloadProgress> Take(std::int32_t rowsShown) {
    std::lock_guard lock(mutex_);
    return TakeBelow(latest_, rowsShown);
  }
  std::map<std::int32_t, WaitUntil> TakeWaits(std::int32_t rowsShown) {
    std::lock_guard lock(mutex_);
    return TakeBelow(waits_, rowsShown);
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
  template <typename Value>
  static std::map<std::int32_t, Value> TakeBelow(std::map<std::int32_t, Value>& from, std::int32_t rowsShown) {
    std::map<std::int32_t, Value> taken;
    auto end = from.lower_bound(rowsShown);
    taken.insert(std::make_move_iterator(from.begin()), std::make_move_iterator(end));
    from.erase(from.begin(), end);
    return taken;
  }

  std::mutex mutex_;
  std::map<std::int32_t, MediaDownloadProgress> latest_;
  std::map<std::int32_t, WaitUntil> waits_;
};

}  // namespace vidlark::app

// Where a worker leaves the latest download figures of a row without waiting;
// the window collects them on its own timer, so that progress never floods
// the window's thread however often the transfer reports.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "net/media_download.h"

namespace vidlark::app {

class ProgressMailbox {
 public:
  // Worker side: replaces what the row had left before.
  void Put(std::int32_t row, const MediaDownloadProgress& progress) {
    std::lock_guard lock(mutex_);
    latest_[row] = progress;
  }
  // Window side: everything left since the last call.
  std::map<std::int32_t, MediaDownloadProgress> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(latest_, {});
  }
  // Window side: the row's status is final, so figures still waiting are stale.
  void Forget(std::int32_t row) {
    std::lock_guard lock(mutex_);
    latest_.erase(row);
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    latest_.clear();
  }

 private:
  std::mutex mutex_;
  std::map<std::int32_t, MediaDownloadProgress> latest_;
};

}  // namespace vidlark::app

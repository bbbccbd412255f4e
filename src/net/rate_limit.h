// One cap on the bytes a second of several transfers together: each takes
// what it received from a shared allowance and waits when it ran ahead, so
// that three downloads under one cap share it instead of each taking it.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

#include "util/run_control.h"

namespace vidlark {

class SharedRateLimit {
 public:
  explicit SharedRateLimit(std::uint64_t bytesPerSecond);

  std::uint64_t BytesPerSecond() const { return rate_; }
  // Accounts for `bytes` just received and waits until the cap allows them;
  // a pause holds the wait, a cancel ends it (false).
  bool Take(std::uint64_t bytes, const RunControl* control);
  // A receive buffer that keeps each wait short at this rate.
  long BufferBytes() const;

 private:
  const std::uint64_t rate_;
  std::mutex mutex_;
  // When everything taken so far will have been paid for at the cap.
  std::chrono::steady_clock::time_point paidUntil_{};
};

}  // namespace vidlark

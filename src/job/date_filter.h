// "Stop at the first video older than this date" as one value that the window
// (or the command line) keeps current and the job reads afresh for every
// video, from any thread, without a hand-over.
#pragma once

#include <mutex>
#include <optional>

#include "util/calendar.h"

namespace vidlark {

class DateFilter {
 public:
  // Off (nothing), or the date and time chosen: a video published before that
  // day ends the job.
  void Set(std::optional<DateTime> chosen) {
    std::lock_guard lock(mutex_);
    chosen_ = chosen;
  }
  std::optional<DateTime> Chosen() const {
    std::lock_guard lock(mutex_);
    return chosen_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<DateTime> chosen_;
};

}  // namespace vidlark

// "Stop at the first video older than this date" as one value that the window
// (or the command line) keeps current and the job reads afresh for every
// video, from any thread, without a hand-over.
#pragma once

#include <cstdint>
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

// Where a video published at `publishSeconds` stands against the day of
// `chosen`: kept (no filter, or on or after that day at 00:00), older (the job
// ends there), or unknown (no publish time to compare). Compared as numbers of
// seconds: as texts, times of other lengths (before 2001-09-09, or in
// milliseconds) would sort by their first digits.
enum class DateVerdict { Keep, Older, Unknown };
DateVerdict JudgeByDate(std::optional<DateTime> chosen, std::optional<std::int64_t> publishSeconds);

}  // namespace vidlark

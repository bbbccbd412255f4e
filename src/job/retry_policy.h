// When a request is worth another try, and how long to wait before it: one
// rule for list pages, share pages and media files alike.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "util/run_control.h"

namespace vidlark {

// What came of one attempt, as far as trying again is concerned.
struct AttemptResult {
  std::int32_t status = 0;                         // the HTTP status; 0 when no answer came
  bool bodyComplete = true;                        // false when a body was cut short
  std::optional<std::chrono::seconds> retryAfter;  // what the server's "Retry-After" asked for
};

// The longest "Retry-After" the job waits out; a server that asks for more has
// given its last word for this request.
inline constexpr std::chrono::seconds kLongestRetryAfter = std::chrono::minutes(10);

// No answer, a 5xx, a 429 (too many requests), or a 2xx whose body broke off:
// the next try may fare better, unless the server asked for a wait beyond
// kLongestRetryAfter. Any other answer is the server's last word.
bool WorthAnotherTry(const AttemptResult& result);

// The waits before the second, third ... try.
using RetryWaits = std::vector<std::chrono::milliseconds>;
inline const RetryWaits kDefaultRetryWaits{std::chrono::seconds(1), std::chrono::seconds(2), std::chrono::seconds(4)};

// What one try tells the loop below: whether another is worth it, and
// whether this one got further than any before (a cut transfer that left more
// to go on from): such a try is not counted, and the next follows at once.
struct NextTry {
  bool again = false;
  bool madeProgress = false;
};

// Tries that made progress in a row, at most: a bound however a server behaves.
inline constexpr std::size_t kMostFreeTries = 1000;

// Runs `attempt` (which keeps its own outcome and returns whether it is worth
// another try, as a bool or a NextTry) once, and again after each of `waits`
// in turn while it asks for one. A pause holds a wait; a cancel ends it.
// Returns false once cancelled.
template <typename Attempt>
bool TryWithRetries(const RetryWaits& waits, const RunControl& control, Attempt&& attempt) {
  std::size_t freeTries = 0;
  for (size_t done = 0;;) {
    NextTry next;
    if constexpr (std::is_same_v<decltype(attempt()), bool>) {
      next.again = attempt();
    } else {
      next = attempt();
    }
    if (control.IsCancelled()) return false;
    if (!next.again) return true;
    if (next.madeProgress && freeTries < kMostFreeTries) {
      ++freeTries;
      continue;
    }
    if (done == waits.size()) return true;
    if (!control.WaitFor(waits[done++])) return false;
  }
}

}  // namespace vidlark

// When a request is worth another try, and how long to wait before it: one
// rule for list pages, share pages and media files alike.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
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

// Runs `attempt` (which keeps its own outcome and returns whether it is worth
// another try) once, and again after each of `waits` in turn while it asks for
// one. A pause holds a wait; a cancel ends it. Returns false once cancelled.
template <typename Attempt>
bool TryWithRetries(const RetryWaits& waits, const RunControl& control, Attempt&& attempt) {
  for (size_t done = 0;; ++done) {
    bool again = attempt();
    if (control.IsCancelled()) return false;
    if (!again || done == waits.size()) return true;
    if (!control.WaitFor(waits[done])) return false;
  }
}

}  // namespace vidlark

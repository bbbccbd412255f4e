// The one way every request of a job is tried, pages and media alike: wait
// until its host may be asked again (a server's "Retry-After" holds back every
// request to that host), try, note what the server asked for, and try again as
// the retry policy says. The waits have a lock of their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "job/job_window.h"
#include "job/retry_policy.h"
#include "util/run_control.h"
#include "util/text.h"

namespace vidlark {

// What one try tells the wrapper.
struct TryOutcome {
  bool worthAnotherTry = false;
  std::optional<std::chrono::seconds> retryAfter;  // what the server asked for
};

class HostWaits {
 public:
  HostWaits(JobWindow& window, const RunControl& control, const RetryWaits& waits);

  // Runs `attempt` once, and again after each wait of the retry policy while
  // it is worth another try; before each try the URL's host is waited for,
  // the window told how long for `row` (-1: no row yet). False once cancelled.
  bool Try(const Text& url, std::int32_t row, const std::function<TryOutcome()>& attempt);

 private:
  void Note(const std::string& host, std::optional<std::chrono::seconds> wait);
  bool WaitFor(const std::string& host, std::int32_t row);

  JobWindow& window_;
  const RunControl& control_;
  const RetryWaits& waits_;
  std::mutex mutex_;
  // When each host that asked for a wait may be asked again.
  std::map<std::string, std::chrono::steady_clock::time_point> freeAt_;
};

// Host and port of a URL, without its scheme: what a "Retry-After" holds back.
std::string HostOf(const Text& url);

}  // namespace vidlark

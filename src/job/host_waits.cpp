#include "job/host_waits.h"

namespace vidlark {

std::string HostOf(const Text& url) {
  size_t start = url.find("://");
  start = start == Text::npos ? 0 : start + 3;
  size_t end = url.find_first_of("/?#", start);
  return url.substr(start, end == Text::npos ? Text::npos : end - start);
}

HostWaits::HostWaits(JobWindow& window, const RunControl& control, const RetryWaits& waits)
    : window_(window), control_(control), waits_(waits) {}

bool HostWaits::Try(const Text& url, std::int32_t row, const std::function<TryOutcome()>& attempt) {
  const std::string host = HostOf(url);
  return TryWithRetries(waits_, control_, [&] {
    if (!WaitFor(host, row)) return false;
    TryOutcome outcome = attempt();
    Note(host, outcome.retryAfter);
    return outcome.worthAnotherTry;
  });
}

void HostWaits::Note(const std::string& host, std::optional<std::chrono::seconds> wait) {
  if (!wait || *wait <= std::chrono::seconds(0) || *wait > kLongestRetryAfter) return;
  auto freeAt = std::chrono::steady_clock::now() + *wait;
  std::lock_guard lock(mutex_);
  auto& held = freeAt_[host];
  held = std::max(held, freeAt);
}

bool HostWaits::WaitFor(const std::string& host, std::int32_t row) {
  std::chrono::steady_clock::time_point freeAt;
  {
    std::lock_guard lock(mutex_);
    auto found = freeAt_.find(host);
    if (found == freeAt_.end()) return !control_.IsCancelled();
    freeAt = found->second;
  }
  auto left = freeAt - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return !control_.IsCancelled();
  // The server asked for it: every request to that host waits, held by a pause, ended by a cancel.
  window_.ShowRetryWait(row, std::chrono::ceil<std::chrono::seconds>(left));
  bool waited = control_.WaitFor(left);
  window_.ShowRetryWait(row, std::chrono::seconds(0));
  return waited;
}

}  // namespace vidlark

/*
 * Every try goes through three gates over one mutex-guarded map of per-host state: a "Retry-After"
 * deadline, the page pacing slot, and a single in-flight place while the host is slowed. Each
 * outcome then updates that state and wakes the waiters on `changed_`.
 */
#include "job/host_waits.h"

namespace vidlark {

std::string HostOf(const Text& url) {
  size_t start = url.find("://");
  start = start == Text::npos ? 0 : start + 3;
  size_t end = url.find_first_of("/?#", start);
  return url.substr(start, end == Text::npos ? Text::npos : end - start);
}

HostWaits::HostWaits(JobWindow& window, const RunControl& control, const RetryWaits& waits,
                     std::chrono::milliseconds pageGap)
    : window_(window), control_(control), waits_(waits), pageGap_(pageGap), waker_(control, [this] {
        { std::lock_guard lock(mutex_); }
        // The empty lock before the notify means that a waiter which has just checked its
        // condition under the mutex is already waiting when the notify comes, so the wake is not
        // lost.
        changed_.notify_all();
      }) {}

HostWaits::~HostWaits() = default;

bool HostWaits::Try(const Text& url, std::int32_t row, RequestKind kind, const std::function<TryOutcome()>& attempt) {
  const std::string host = HostOf(url);
  return TryWithRetries(waits_, control_, [&] {
    // Each gate that ends in a cancel gives a default NextTry without calling `attempt`.
    if (!WaitFor(host, row)) return NextTry{};
    if (kind == RequestKind::Page && !PacePage(host)) return NextTry{};
    if (!Enter(host)) return NextTry{};
    TryOutcome outcome = attempt();
    Leave(host);
    Note(host, outcome);
    return NextTry{outcome.worthAnotherTry, outcome.madeProgress};
  });
}

bool HostWaits::AnySlowed() const {
  for (const auto& [name, host] : hosts_) {
    if (host.slowed) return true;
  }
  return false;
}

void HostWaits::Note(const std::string& host, const TryOutcome& outcome) {
  // A whole answer of success; a "Retry-After" on one asks for nothing.
  const bool succeeded = outcome.status >= 200 && outcome.status <= 299 && !outcome.worthAnotherTry;
  // A 503 with a five-second "Retry-After" slows the host; a 200 that carries one does not.
  const bool slowDown =
      outcome.status == 429 || (!succeeded && outcome.retryAfter && *outcome.retryAfter > std::chrono::seconds(0));
  {
    std::lock_guard lock(mutex_);
    const bool wasSlowed = AnySlowed();
    Host& state = hosts_[host];
    if (slowDown) {
      state.slowed = true;
      state.succeededInARow = 0;
    } else if (succeeded) {
      // With kCalmAfter at 20, twenty successes in a row lift the slowdown, and any non-success in
      // between starts the count again.
      if (++state.succeededInARow >= kCalmAfter) state.slowed = false;
    } else {
      state.succeededInARow = 0;
    }
    // A "Retry-After" longer than kLongestRetryAfter sets no deadline, though it still slows the
    // host; std::max keeps a deadline from moving earlier.
    if (outcome.retryAfter && *outcome.retryAfter > std::chrono::seconds(0) &&
        *outcome.retryAfter <= kLongestRetryAfter) {
      state.freeAt = std::max(state.freeAt, std::chrono::steady_clock::now() + *outcome.retryAfter);
    }
    // Told under the lock, so that two changes reach the window in the order
    // they happened; the window only records it.
    if (const bool isSlowed = AnySlowed(); isSlowed != wasSlowed) window_.ShowSlowedDown(isSlowed);
  }
  changed_.notify_all();
}

bool HostWaits::WaitFor(const std::string& host, std::int32_t row) {
  std::chrono::steady_clock::time_point freeAt;
  {
    std::lock_guard lock(mutex_);
    auto found = hosts_.find(host);
    // A host never seen has no deadline yet.
    if (found == hosts_.end()) return !control_.IsCancelled();
    freeAt = found->second.freeAt;
  }
  auto left = freeAt - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return !control_.IsCancelled();
  // The server asked for it: every request to that host waits, held by a pause, ended by a cancel.
  window_.ShowRetryWait(row, std::chrono::ceil<std::chrono::seconds>(left));
  bool waited = control_.WaitFor(left);
  window_.ShowRetryWait(row, std::chrono::seconds(0));
  return waited;
}

bool HostWaits::PacePage(const std::string& host) {
  if (pageGap_.count() <= 0) return !control_.IsCancelled();
  std::chrono::steady_clock::time_point startAt;
  {
    // Each page request takes the next free start, so that pages fetched
    // ahead on several threads keep the gap between them too.
    std::lock_guard lock(mutex_);
    Host& state = hosts_[host];
    auto now = std::chrono::steady_clock::now();
    // Example with a 1000 ms gap: three threads arriving together get starts at now, then
    // 1000–1500 ms later, then a further 1000–1500 ms after that.
    startAt = std::max(now, state.nextPageAt);
    std::uniform_real_distribution<double> spread(1.0, 1.5);
    state.nextPageAt = startAt + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double, std::milli>(pageGap_.count() * spread(jitter_)));
  }
  auto left = startAt - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return !control_.IsCancelled();
  return control_.WaitFor(left);
}

bool HostWaits::Enter(const std::string& host) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (control_.IsCancelled()) return false;
    Host& state = hosts_[host];
    // A host that is not slowed admits any number of requests; a slowed one admits a request only
    // when none is in flight.
    if (!state.slowed || state.inFlight == 0) {
      ++state.inFlight;
      return true;
    }
    control_.WaitForChange(lock, changed_);
  }
}

void HostWaits::Leave(const std::string& host) {
  {
    std::lock_guard lock(mutex_);
    // Enter created this entry through operator[], so the entry is found here.
    --hosts_[host].inFlight;
  }
  changed_.notify_all();
}

}  // namespace vidlark

// The one way every request of a job is tried, pages and media alike: wait
// until its host may be asked again (a server's "Retry-After" holds back every
// request to that host), keep the chosen gap between page requests, send one
// request at a time to a host that asked the job to slow down, try, note what
// the server said, and try again as the retry policy says. The waits have a
// lock of their own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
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
  // A cut transfer that left more to go on from: the next try is free.
  bool madeProgress = false;
  std::int32_t status = 0;  // the answer's; 0 without one
};

// Pages (the list and share pages, which the pacing gap spaces) or media files.
enum class RequestKind { Page, Media };

class HostWaits {
 public:
  // After a 429 or a "Retry-After", a host gets one request at a time until
  // this many in a row have succeeded.
  static constexpr int kCalmAfter = 20;

  // `pageGap`: the least time between the starts of two page requests to one
  // host, each gap drawn anew from one to one and a half times it; 0: none.
  HostWaits(JobWindow& window, const RunControl& control, const RetryWaits& waits,
            std::chrono::milliseconds pageGap = std::chrono::milliseconds(0));
  ~HostWaits();
  HostWaits(const HostWaits&) = delete;
  HostWaits& operator=(const HostWaits&) = delete;

  // Runs `attempt` once, and again after each wait of the retry policy while
  // it is worth another try; before each try the URL's host is waited for,
  // the window told how long for `row` (-1: no row yet). False once cancelled.
  bool Try(const Text& url, std::int32_t row, RequestKind kind, const std::function<TryOutcome()>& attempt);

 private:
  struct Host {
    std::chrono::steady_clock::time_point freeAt{};      // as a "Retry-After" asked
    std::chrono::steady_clock::time_point nextPageAt{};  // as the pacing gap allows
    bool slowed = false;                                 // one request at a time
    int succeededInARow = 0;
    int inFlight = 0;
  };
  void Note(const std::string& host, const TryOutcome& outcome);
  bool WaitFor(const std::string& host, std::int32_t row);
  bool PacePage(const std::string& host);
  // Waits for the host's one place while it is slowed, and takes a place; false once cancelled.
  bool Enter(const std::string& host);
  void Leave(const std::string& host);
  bool AnySlowed() const;

  JobWindow& window_;
  const RunControl& control_;
  const RetryWaits& waits_;
  const std::chrono::milliseconds pageGap_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Host> hosts_;
  std::minstd_rand jitter_{std::random_device{}()};
  // Last: gone before what it wakes.
  RunControl::Waker waker_;
};

// Host and port of a URL, without its scheme: what a "Retry-After" holds back.
std::string HostOf(const Text& url);

}  // namespace vidlark

#include "net/rate_limit.h"

#include <algorithm>
#include <thread>

namespace vidlark {
namespace {

// How far ahead of the cap the transfers together may run: a burst this long
// evens out the waits of several transfers without showing over seconds.
constexpr std::chrono::milliseconds kBurst{100};

}  // namespace

SharedRateLimit::SharedRateLimit(std::uint64_t bytesPerSecond) : rate_(std::max<std::uint64_t>(bytesPerSecond, 1)) {}

long SharedRateLimit::BufferBytes() const {
  // A tenth of a second's worth, within what libcurl accepts.
  return static_cast<long>(std::clamp<std::uint64_t>(rate_ / 10, 1024, std::uint64_t{512} * 1024));
}

bool SharedRateLimit::Take(std::uint64_t bytes, const RunControl* control) {
  std::chrono::steady_clock::duration wait{};
  {
    std::lock_guard lock(mutex_);
    auto now = std::chrono::steady_clock::now();
    // Time not used by anybody is not saved up for a later burst.
    paidUntil_ = std::max(paidUntil_, now);
    paidUntil_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(static_cast<double>(bytes) / static_cast<double>(rate_)));
    wait = paidUntil_ - now - kBurst;
  }
  if (wait <= std::chrono::steady_clock::duration::zero()) return control == nullptr || !control->IsCancelled();
  if (control == nullptr) {
    std::this_thread::sleep_for(wait);
    return true;
  }
  return control->WaitFor(wait);
}

}  // namespace vidlark

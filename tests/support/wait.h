// How tests wait. That something happens is shown by waiting for it, with a
// limit (WaitUntil), never by sleeping a fixed time and looking. That nothing
// happens is shown by an event where one exists (the worker says it is parked,
// the server has counted the requests); only where nothing else can show it
// does a test watch a while, for kQuietPeriod, after that event.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace vidlark::testing {

using namespace std::chrono_literals;

// Polls `done` until it holds; false after `limit`. `between` runs between
// polls (a window's tests pump its events there).
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s,
                      const std::function<void()>& between = {}) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (between) between();
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// How long a test watches a parked worker to see that it starts nothing: the
// one fixed wait. The worker has already said it is parked; this only gives a
// wrong one the time to show itself.
inline constexpr std::chrono::milliseconds kQuietPeriod = 300ms;

}  // namespace vidlark::testing

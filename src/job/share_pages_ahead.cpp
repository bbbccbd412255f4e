/*
 * Fetches pages on a pool and hands each to the job by list position. pages_ holds an empty slot
 * per started fetch, which the worker fills under the mutex; Take waits on changed_ until its slot
 * fills, then removes it.
 */
#include "job/share_pages_ahead.h"

namespace vidlark {

SharePagesAhead::SharePagesAhead(std::size_t threads, const RunControl& control)
    : control_(control),
      waker_(control,
             [this] {
               { std::lock_guard lock(mutex_); }
               changed_.notify_all();
             }),
      pool_(threads, control) {}

SharePagesAhead::~SharePagesAhead() = default;

bool SharePagesAhead::Start(std::int64_t position, std::function<FetchedPage()> fetch) {
  {
    std::lock_guard lock(mutex_);
    // The slot exists before submitting, so Started sees the position at once.
    pages_[position];
  }
  bool started = pool_.Submit([this, position, fetch = std::move(fetch)] {
    FetchedPage page = fetch();
    {
      std::lock_guard lock(mutex_);
      pages_[position] = std::move(page);
    }
    changed_.notify_all();
  });
  if (!started) {
    std::lock_guard lock(mutex_);
    // Removing the slot keeps Take from waiting on a fetch that never runs.
    pages_.erase(position);
  }
  return started;
}

bool SharePagesAhead::Started(std::int64_t position) {
  std::lock_guard lock(mutex_);
  return pages_.contains(position);
}

std::optional<FetchedPage> SharePagesAhead::Take(std::int64_t position) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (control_.IsCancelled()) return std::nullopt;
    auto found = pages_.find(position);
    if (found == pages_.end()) return std::nullopt;
    if (found->second) {
      FetchedPage page = std::move(*found->second);
      pages_.erase(found);
      return page;
    }
    control_.WaitForChange(lock, changed_);
  }
}

}  // namespace vidlark

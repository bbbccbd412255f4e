/*
 * Implements the lock-guarded event queue between job threads and the window, and a job's wait for
 * its final message to be closed.
 */
#include "app/list_feed.h"

#include <algorithm>
#include <utility>

namespace vidlark::app {

void MessageClosed::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  // The waiters are notified after the lock is released, so a woken waiter does not block again at
  // once on the mutex.
  changed_.notify_all();
}

bool MessageClosed::Await(const RunControl& control) {
  // A cancel wakes the wait: a window that is closing never waits for a worker.
  RunControl::Waker waker(control, [this] {
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
  });
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return closed_ || control.IsCancelled(); });
  return closed_;
}

bool ListFeed::Put(ListEvent event) {
  std::lock_guard lock(mutex_);
  const bool wasEmpty = events_.empty();
  events_.push_back(std::move(event));
  return wasEmpty;
}

std::vector<ListEvent> ListFeed::TakeAll() {
  std::lock_guard lock(mutex_);
  return std::exchange(events_, {});
}

std::size_t ListFeed::RowsWaiting() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(events_.begin(), events_.end(), [](const ListEvent& e) { return e.kind == ListEvent::Kind::Row; }));
}

bool ListFeed::Empty() const {
  std::lock_guard lock(mutex_);
  return events_.empty();
}

}  // namespace vidlark::app

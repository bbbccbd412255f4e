#include "job/download_pool.h"

namespace vidlark {

DownloadPool::DownloadPool(std::size_t threads, const RunControl& control)
    : control_(control), waker_(control, [this] {
        { std::lock_guard lock(mutex_); }
        changed_.notify_all();
      }) {
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Serve(); });
}

DownloadPool::~DownloadPool() {
  WaitForAll();
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool DownloadPool::Submit(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  // A free thread, and nothing queued before it: the job stays at most N ahead.
  while (idle_ <= waiting_.size()) {
    if (control_.IsCancelled()) return false;
    control_.WaitForChange(lock, changed_);
  }
  if (control_.IsCancelled()) return false;
  waiting_.push_back(std::move(task));
  changed_.notify_all();
  return true;
}

void DownloadPool::WaitForAll() {
  std::unique_lock lock(mutex_);
  while (!waiting_.empty() || busy_ > 0) control_.WaitForChange(lock, changed_);
}

void DownloadPool::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
    --idle_;
    if (waiting_.empty()) return;  // closing, and nothing left
    std::function<void()> task = std::move(waiting_.front());
    waiting_.pop_front();
    ++busy_;
    {
      // A worker of the job while it downloads, counted before it starts: a
      // pause then waits for it to park too.
      RunControl::Scope scope(&control_);
      lock.unlock();
      task();
    }
    lock.lock();
    --busy_;
  }
}

}  // namespace vidlark

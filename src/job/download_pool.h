// Up to N media downloads at once for one job: N threads of their own, each
// keeping its connections for the next download, fed one task at a time so
// that the job never runs more than N videos ahead of its downloads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "util/run_control.h"

namespace vidlark {

class DownloadPool {
 public:
  DownloadPool(std::size_t threads, const RunControl& control);
  // Waits for the tasks handed over, then ends the threads.
  ~DownloadPool();
  DownloadPool(const DownloadPool&) = delete;
  DownloadPool& operator=(const DownloadPool&) = delete;

  // Hands `task` to a thread once one is free; false (and the task dropped)
  // when the control is cancelled first. A pause holds the wait.
  bool Submit(std::function<void()> task);
  // Waits until every task handed over has ended. A pause holds the wait.
  void WaitForAll();

 private:
  void Serve();
  // Waits for a change here or of the control; a pause is waited out parked.

  const RunControl& control_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> waiting_;
  std::size_t idle_ = 0;
  std::size_t busy_ = 0;
  bool closing_ = false;
  std::vector<std::thread> threads_;
  // Last: gone before what it wakes.
  RunControl::Waker waker_;
};

}  // namespace vidlark

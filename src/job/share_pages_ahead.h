// The share pages of the videos listed next, fetched up to N at once on
// threads of their own (each keeping its connections), while the job decides
// about each video in list order on its own thread. Pages are keyed by the
// video's position in the whole list.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "job/download_pool.h"
#include "job/page_fetch.h"
#include "util/run_control.h"

namespace vidlark {

class SharePagesAhead {
 public:
  SharePagesAhead(std::size_t threads, const RunControl& control);
  // Waits for the fetches under way; pages never taken are dropped.
  ~SharePagesAhead();
  SharePagesAhead(const SharePagesAhead&) = delete;
  SharePagesAhead& operator=(const SharePagesAhead&) = delete;

  // Fetches the page of `position` with `fetch` once a thread is free; false
  // (nothing started) once cancelled. A pause holds the wait.
  bool Start(std::int64_t position, std::function<FetchedPage()> fetch);
  // Whether a page was started for `position` and not yet taken.
  bool Started(std::int64_t position);
  // The page of `position`, once fetched (it is forgotten then); nothing once
  // cancelled. A pause holds the wait, parked as the job's other threads are.
  std::optional<FetchedPage> Take(std::int64_t position);

 private:
  const RunControl& control_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Started pages: empty while fetched.
  std::map<std::int64_t, std::optional<FetchedPage>> pages_;
  RunControl::Waker waker_;
  // Last: its threads end before what their fetches use.
  DownloadPool pool_;
};

}  // namespace vidlark

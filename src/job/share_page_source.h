// Where the job's share pages come from: fetched when their video's turn
// comes, or, with several downloads at once, ahead for the videos listed next
// (those the archive does not complete), while the job decides about each
// video in list order on its own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "job/host_waits.h"
#include "job/page_fetch.h"
#include "job/share_pages_ahead.h"
#include "job/video_record.h"
#include "json/json_document.h"

namespace vidlark {

class SharePageSource {
 public:
  // `ahead`: how many pages may be fetched at once ahead of the job; 1 or less: none.
  SharePageSource(HostWaits& hostWaits, const RunControl& control, Text serviceUrl, int ahead);

  // Starts fetching the pages of the items of `items` from `index` on (the
  // list page begins at `pageStart` in the whole list), as many as there are
  // threads, but for those `needsNone` says need none. False once cancelled.
  bool FetchAhead(JsonDocument& items, std::int32_t index, std::int64_t pageStart,
                  const std::function<bool(VideoRecord&)>& needsNone);
  // The page of `video`, at `position` in the whole list; nothing once cancelled.
  std::optional<FetchedPage> PageOf(const VideoRecord& video, std::int64_t position);

 private:
  HostWaits& hostWaits_;
  const RunControl& control_;
  const Text serviceUrl_;
  const int threads_;
  // The first position whose page has not been considered for fetching ahead.
  std::int64_t aheadFrom_ = 0;
  // Last: its fetches end before what they use.
  std::unique_ptr<SharePagesAhead> ahead_;
};

}  // namespace vidlark

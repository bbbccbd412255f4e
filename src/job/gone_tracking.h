// Which videos left the profile: every list item a job reaches is noted, and
// once the whole profile was listed, what the archive holds and no page
// listed is marked gone (since when, in the archive), and a video listed
// again is no longer gone. Only a whole listing can tell: a job that stopped
// early, or an item without an id, tells nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

#include "job/archive_writer.h"
#include "util/text.h"

namespace vidlark {

class GoneTracking {
 public:
  explicit GoneTracking(ArchiveWriter& archive) : archive_(archive) {}

  // A list item was reached: the video is on the profile, and no longer gone.
  void Listed(const Text& id);
  // The whole profile was listed at `now`: marks the videos no page listed,
  // `shown` learns of each newly gone one (false: stop, cancelled), and the
  // whole pass is recorded. How many are gone; nothing when no listing could tell.
  std::optional<std::int32_t> ProfileListedWhole(std::int64_t now,
                                                 const std::function<bool(const ArchivedVideo&)>& shown);

 private:
  ArchiveWriter& archive_;
  std::set<Text> listed_;
  bool everyItemNamed_ = true;
};

}  // namespace vidlark

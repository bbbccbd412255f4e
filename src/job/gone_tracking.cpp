/*
 * Each listed id is noted, and a relisted video's gone mark is cleared at once. A whole pass
 * counts every archived video missing from the listing, stamps the newly missing ones with `now`,
 * and records the pass.
 */
#include "job/gone_tracking.h"

namespace vidlark {

void GoneTracking::Listed(const Text& id) {
  // An item without an id could be any archived video, so no later whole pass is trusted.
  if (id.empty()) {
    everyItemNamed_ = false;
    return;
  }
  listed_.insert(id);
  std::optional<ArchivedVideo> archived = archive_.Find(id);
  if (!archived || !archived->goneSince) return;
  archived->goneSince.reset();
  archive_.Record(*archived);
}

std::optional<std::int32_t> GoneTracking::ProfileListedWhole(std::int64_t now,
                                                             const std::function<bool(const ArchivedVideo&)>& shown) {
  if (!everyItemNamed_) return std::nullopt;
  std::int32_t gone = 0;
  for (ArchivedVideo& video : archive_.Videos()) {
    if (listed_.contains(video.id)) continue;
    ++gone;
    // Videos already marked gone still count, but keep their first date and are not shown again.
    if (video.goneSince) continue;
    video.goneSince = now;
    archive_.Record(video);
    if (!shown(video)) return std::nullopt;
  }
  // What a later quick check goes by: gone videos are noticed only by a whole pass.
  archive_.RecordWholePass(now);
  return gone;
}

}  // namespace vidlark

/*
 * Supplies each video's share page, either from a fetch started ahead or fetched on the spot.
 * FetchAhead starts pages keyed by position in the whole list, and PageOf looks up that same
 * position, so both must use one numbering.
 */
#include "job/share_page_source.h"

#include "job/job_texts.h"
#include "job/list_page.h"
#include "job/video_completion.h"

namespace vidlark {

SharePageSource::SharePageSource(HostWaits& hostWaits, const RunControl& control, Text serviceUrl, int ahead)
    : hostWaits_(hostWaits), control_(control), serviceUrl_(std::move(serviceUrl)), threads_(ahead) {
  // Without ahead_, FetchAhead does nothing and PageOf always fetches the page itself.
  if (ahead > 1) ahead_ = std::make_unique<SharePagesAhead>(static_cast<std::size_t>(ahead), control_);
}

bool SharePageSource::FetchAhead(JsonDocument& items, std::int32_t index, std::int64_t pageStart,
                                 const std::function<bool(VideoRecord&)>& needsNone) {
  if (!ahead_) return true;
  // Every decision stays on the job's thread, in list order; only the pages come early.
  const std::int64_t end = pageStart + std::min<std::int64_t>(index + threads_, items.GetCount());
  // aheadFrom_ only grows across calls, so a position already considered is not started twice.
  for (aheadFrom_ = std::max(aheadFrom_, pageStart + index); aheadFrom_ < end; ++aheadFrom_) {
    VideoRecord next = ReadListItem(items, static_cast<std::int32_t>(aheadFrom_ - pageStart));
    if (needsNone(next)) continue;
    Text url = ShareUrl(serviceUrl_, next.id);
    if (!ahead_->Start(aheadFrom_, [this, url] { return FetchPage(hostWaits_, url, Texts().mobileUserAgent); })) {
      return false;
    }
  }
  return true;
}

std::optional<FetchedPage> SharePageSource::PageOf(const VideoRecord& video, std::int64_t position) {
  if (ahead_ && ahead_->Started(position)) return ahead_->Take(position);
  FetchedPage fetched = FetchPage(hostWaits_, ShareUrl(serviceUrl_, video.id), Texts().mobileUserAgent);
  // A page fetched here is dropped if the run was cancelled meanwhile.
  if (control_.IsCancelled()) return std::nullopt;
  return fetched;
}

}  // namespace vidlark

#include "job/video_download.h"

#include <chrono>

#include "job/nfo_sidecar.h"
#include "job/video_file.h"

namespace vidlark {

std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void JobTally::Count(VideoStatus status) {
  std::lock_guard lock(mutex_);
  summary_.Count(status);
}

void JobTally::SetGone(std::int32_t gone) {
  std::lock_guard lock(mutex_);
  summary_.gone = gone;
}

void JobTally::NoteDiskFull() {
  std::lock_guard lock(mutex_);
  diskFull_ = true;
}

bool JobTally::DiskFull() const {
  std::lock_guard lock(mutex_);
  return diskFull_;
}

JobSummary JobTally::Summary() const {
  std::lock_guard lock(mutex_);
  return summary_;
}

VideoDownloads::VideoDownloads(JobWindow& window, const JobSettings& settings, const RunControl& control,
                               HostWaits& hostWaits, JobFolder& folder, JobTally& tally, const Text& userId)
    : window_(window),
      settings_(settings),
      control_(control),
      hostWaits_(hostWaits),
      folder_(folder),
      tally_(tally),
      userId_(userId) {
  if (settings.rateLimit > 0) rateLimit_.emplace(settings.rateLimit);
}

MediaDownloadSettings VideoDownloads::MediaSettingsFor(std::int32_t row) {
  MediaDownloadSettings media = settings_.media;
  if (rateLimit_) {
    media.rateLimit = &*rateLimit_;
    // Under a low cap shared by several downloads each one's share may be
    // below the floor that ends a crawling transfer: the floor follows the cap.
    media.minimumRate =
        std::min<std::uint64_t>(media.minimumRate, rateLimit_->BytesPerSecond() /
                                                       (2 * static_cast<std::uint64_t>(settings_.parallelDownloads)));
  }
  media.progress = [this, row, outer = settings_.media.progress](const MediaDownloadProgress& progress) {
    if (outer) outer(progress);
    window_.ShowDownloadProgress(row, progress);
  };
  return media;
}

void VideoDownloads::Download(VideoRecord video) {
  if (!control_.WaitWhilePaused()) return;
  if (video.status == VideoStatus::Waiting) {
    video.status = VideoStatus::Downloading;
    window_.SetVideoStatus(video);
  }
  const MediaDownloadSettings media = MediaSettingsFor(video.row);
  // What an earlier run left of this video's file, whatever its media URL
  // looked like then (signed URLs change): the server's validator decides
  // whether it continues.
  std::optional<LeftoverPart> leftover = folder_.TakeLeftover(video.id);
  std::optional<PartialFile> partial;
  if (leftover) {
    partial.emplace(*leftover);
  } else {
    partial.emplace(video.path.parent_path(), video.id);
  }
  SaveResult saved;
  bool finished = hostWaits_.Try(video.mediaUrl, video.row, RequestKind::Media, [&] {
    saved = SaveMediaFile(video.mediaUrl, *partial, video.path, media, control_, video.publishSeconds);
    return TryOutcome{saved.worthAnotherTry, saved.retryAfter, saved.madeProgress, saved.status};
  });
  // Kept for a later run when it can be resumed, else removed.
  partial.reset();
  // Only once the file is whole on the disk under its name does the archive
  // learn it, in one step with the end of the claim; its next batch makes the
  // name and the line durable. A cancel that came after the file got its name
  // changes nothing of that.
  const bool savedWhole = saved.outcome == SaveOutcome::Saved;
  if (savedWhole && settings_.writeNfo) {
    // A sidecar that cannot be written leaves its video saved; the next run with the option writes it.
    WriteSidecar(folder_.Path(), ArchivedVideoOf(video, saved.size), userId_, NowSeconds());
  }
  folder_.Names().Settle(video, savedWhole ? std::optional(SavedFile{saved.size, saved.sha256}) : std::nullopt);
  if (saved.diskFull) tally_.NoteDiskFull();
  // Cancelled before its outcome: no status. A pause holds the status back; a
  // cancel does not drop it: a file the archive now holds shows as saved,
  // whenever the job stops.
  if (!savedWhole && (!finished || saved.outcome == SaveOutcome::Cancelled)) return;
  control_.WaitWhilePaused();
  video.status = savedWhole ? VideoStatus::SavedNow : VideoStatus::Failed;
  video.failure = saved.reason;
  tally_.Count(video.status);
  window_.SetVideoStatus(video);
}

}  // namespace vidlark

// The download of one video's file, from its claimed name to its final status:
// what runs on the threads of the download pool (or on the job's own thread
// with one download at a time). Everything it shares with the job and the
// other downloads has an owner of its own: the host waits, the folder (its
// leftovers, names and archive), the tally (a small lock).
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "job/download_worker.h"
#include "job/host_waits.h"
#include "job/job_folder.h"
#include "job/job_summary.h"
#include "job/video_record.h"
#include "net/rate_limit.h"

namespace vidlark {

// What the videos of a job came to, counted as each one's status is final,
// and whether the disk filled up; the job reads it for its end. Its own lock.
class JobTally {
 public:
  void Count(VideoStatus status);
  void SetGone(std::int32_t gone);
  void NoteDiskFull();
  bool DiskFull() const;
  JobSummary Summary() const;

 private:
  mutable std::mutex mutex_;
  JobSummary summary_;
  bool diskFull_ = false;
};

class VideoDownloads {
 public:
  // `userId`: the checked ID, which the sidecars name.
  VideoDownloads(JobWindow& window, const JobSettings& settings, const RunControl& control, HostWaits& hostWaits,
                 JobFolder& folder, JobTally& tally, const Text& userId);
  VideoDownloads(const VideoDownloads&) = delete;
  VideoDownloads& operator=(const VideoDownloads&) = delete;

  // Saves the file of `video`, whose name it has claimed, and tells the
  // window its final status: the file whole under its name and in the
  // archive, or why not. A cancel ends it without a status. On any thread.
  void Download(VideoRecord video);

 private:
  MediaDownloadSettings MediaSettingsFor(std::int32_t row);

  JobWindow& window_;
  const JobSettings& settings_;
  const RunControl& control_;
  HostWaits& hostWaits_;
  JobFolder& folder_;
  JobTally& tally_;
  const Text userId_;
  // One cap for all of them; none when not capped.
  std::optional<SharedRateLimit> rateLimit_;
};

// Now, in seconds since 1970: when a sidecar says its video was saved.
std::int64_t NowSeconds();

}  // namespace vidlark

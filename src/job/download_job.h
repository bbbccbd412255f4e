// The steps of one download job, for DownloadWorker: the paging loop, and each
// video from its list item to its row, in list order on the job's thread; the
// downloads themselves run in VideoDownloads. What the job's threads share
// has an owner of its own: the host waits, the folder (its lock, leftovers,
// archive and names), the tally.
#pragma once

#include <memory>
#include <optional>

#include "job/download_pool.h"
#include "job/download_worker.h"
#include "job/gone_tracking.h"
#include "job/host_waits.h"
#include "job/job_folder.h"
#include "job/share_page_source.h"
#include "job/video_download.h"
#include "job/video_record.h"
#include "json/json_document.h"

namespace vidlark {

class DownloadJob {
 public:
  DownloadJob(JobWindow& window, const JobSettings& settings);
  ~DownloadJob();
  JobOutcome Run() {
    RunLoop();
    return outcome_;
  }

 private:
  // How a step ends: the job goes on, has ended (its message shown), or was cancelled.
  enum class Flow { Continue, Ended, Cancelled };

  // Waits out a pause; false once cancelled. Called before every request,
  // every write to the window and every file.
  bool Proceed() const;
  // Tells the window the job has ended and shows the message. A full disk, or
  // an archive that could not be written, is what ended the job.
  Flow EndJob(const Text& message, JobOutcome outcome, const FailureReason& reason = {});
  // Takes the user's folder for this job. Nothing when the job goes on.
  std::optional<Flow> TakeFolder();
  void RunLoop();
  // One video, from its list item to its row and, when it is to be saved, its download.
  Flow ProcessVideo(JsonDocument& items, std::int32_t index);
  // Fills the record from the share page (fetched ahead, or now), and where
  // its file goes; false when cancelled.
  bool FetchSharePage(VideoRecord& video, std::int64_t position);
  // Whether the date filter ends the job at this video; nothing when it does not.
  std::optional<Flow> ApplyDateFilter(const VideoRecord& video);
  // The one place where a video's status is decided before it is listed: its
  // file there already, no name it can be saved under, or a download.
  void DecideStatus(VideoRecord& video);
  // Counts saved videos in a row, in list order; ends the job after enough.
  Flow CountSaved(bool alreadySaved);
  // Downloads the video's file here, or hands it to the pool.
  Flow StartDownload(const VideoRecord& video);
  // Whether the disk or the archive has failed: no later video would fare better.
  bool SavingFailed() const;
  // The sidecars that archived videos lack, from the archive alone; false once cancelled.
  bool WriteMissingSidecars();
  void WriteSidecarOf(const ArchivedVideo& video) const;
  // The whole profile was listed: marks what the archive holds and no page
  // listed as gone, counts all those gone, and tells the window of the new ones.
  void NoteGone();

  JobWindow& window_;
  const JobSettings& settings_;
  const RunControl& control_;
  // The user ID the job started with, once checked; none when it is no ID.
  const std::optional<Text> userId_;
  // The user's folder, from that ID.
  const std::filesystem::path userFolder_;
  // The job's own thread only.
  std::int32_t savedInARow_ = 0;
  // Where the current list page's first video stands in the whole list.
  std::int64_t pageStart_ = 0;
  JobOutcome outcome_ = JobOutcome::Cancelled;

  HostWaits hostWaits_;
  JobTally tally_;
  // Taken before the job asks anything; none before, or when refused.
  std::unique_ptr<JobFolder> folder_;
  std::optional<GoneTracking> gone_;  // with the folder
  std::unique_ptr<VideoDownloads> downloads_;
  // Last, so that they are gone (their fetches and downloads ended) before what they use.
  std::unique_ptr<SharePageSource> pages_;
  std::unique_ptr<DownloadPool> pool_;
};

}  // namespace vidlark

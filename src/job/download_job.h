// The steps of one download job, for DownloadWorker: list paging, per-video
// processing, and saving each video's file.
#pragma once

#include <optional>

#include "job/download_worker.h"
#include "job/video_record.h"
#include "json/json_document.h"

namespace vidlark {

class DownloadJob {
 public:
  DownloadJob(JobWindow& window, const JobSettings& settings);
  JobOutcome Run();

  // How a step ends: the job goes on, has ended (its message shown), or was cancelled.
  enum class Flow { Continue, Ended, Cancelled };

 private:
  // Waits out a pause; false once cancelled. Called before every request,
  // every write to the window and every file.
  bool Proceed() const;
  // Writes "开始下载" and shows the message; the job has ended.
  Flow EndJob(const Text& message, JobOutcome outcome);
  void RunLoop();
  // Per-video processing of the item at `index` of the page's items.
  Flow ProcessVideo(JsonDocument& items, std::int32_t index);
  // Fills the record's share-page fields and where its file goes; nullopt when cancelled.
  std::optional<VideoRecord> CompleteFromSharePage(VideoRecord video);
  // Whether the date filter ends the job at this video; nullopt when it does
  // not, else how the job ended.
  std::optional<Flow> ApplyDateFilter(const VideoRecord& video);
  // Saves the video's file and writes its final status into its row.
  Flow SaveVideo(VideoRecord& video);
  Flow SetStatus(VideoRecord& video, VideoStatus status);
  // A web request, tried again as the retry policy says.
  ByteBuffer Fetch(const Text& url, const Text& headerLines = Text());

  JobWindow& window_;
  const JobSettings& settings_;
  const RunControl& control_;
  // The user's folder, from the user ID the job started with.
  const std::filesystem::path userFolder_;
  bool userFolderTidied_ = false;
  JobOutcome outcome_ = JobOutcome::Cancelled;
};

}  // namespace vidlark

// The steps of one download job, for DownloadWorker: list paging, per-video
// processing, and saving each video's file.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "job/archive_writer.h"
#include "job/download_pool.h"
#include "job/download_worker.h"
#include "job/file_name.h"
#include "job/video_record.h"
#include "json/json_document.h"

class QLockFile;

namespace vidlark {

class DownloadJob {
 public:
  DownloadJob(JobWindow& window, const JobSettings& settings);
  ~DownloadJob();
  JobOutcome Run();

  // How a step ends: the job goes on, has ended (its message shown), or was cancelled.
  enum class Flow { Continue, Ended, Cancelled };

  // What a web request brought back, after its tries.
  struct Fetched {
    ByteBuffer body;
    std::int32_t status = 0;
    std::string contentType;
    NoAnswer failure;  // why the last try got no answer
  };

 private:
  // Waits out a pause; false once cancelled. Called before every request,
  // every write to the window and every file.
  bool Proceed() const;
  // Writes "开始下载" and shows the message; the job has ended.
  Flow EndJob(const Text& message, JobOutcome outcome, const FailureReason& reason = {});
  // Takes the user's folder for this job: its lock, the sweep of an earlier
  // run's leftovers, its archive. nullopt when the job goes on.
  std::optional<Flow> OpenUserFolder();
  void RunLoop();
  // Per-video processing of the item at `index` of the page's items.
  Flow ProcessVideo(JsonDocument& items, std::int32_t index);
  // Fills the record from the archive when the video's file is there; false when it is not.
  bool CompleteFromArchive(VideoRecord& video);
  // Fills the record's share-page fields and where its file goes; nullopt when cancelled.
  std::optional<VideoRecord> CompleteFromSharePage(VideoRecord video);
  // Whether the date filter ends the job at this video; nullopt when it does
  // not, else how the job ended.
  std::optional<Flow> ApplyDateFilter(const VideoRecord& video);
  // Finds the video's file a name and has it saved: here, or by the download
  // pool while the job goes on with the next video.
  Flow SaveVideo(VideoRecord& video);
  // Downloads the video's file and writes its final status; on any thread.
  void Download(VideoRecord video);
  enum class NameClaim { Claimed, AlreadySaved, Taken };
  // Takes the video's name for its download, or finds its file already there;
  // a name that another video's file (or download) holds gets the id added.
  NameClaim ClaimName(VideoRecord& video);
  // Writes the row's final status; false once cancelled.
  bool Settle(VideoRecord& video, VideoStatus status);
  // Counts saved videos in a row, in list order; ends the job after enough.
  Flow CountSaved(bool alreadySaved);
  // The archive learns a video whose file has its final name.
  void Remember(const VideoRecord& video, std::uint64_t size);
  bool DiskFull();
  std::filesystem::path FilePath(const VideoRecord& video, const Text& idPart) const;
  // A web request, tried again as the retry policy says.
  Fetched Fetch(const Text& url, const Text& headerLines = Text());
  // Holds back every request to the URL's host for the wait its server asked for.
  void NoteRetryAfter(const Text& url, std::optional<std::chrono::seconds> wait);
  // Waits until the URL's host may be asked again, telling the window of `row`
  // (-1: no row yet) how long; false once cancelled.
  bool WaitForHost(const Text& url, std::int32_t row);

  JobWindow& window_;
  const JobSettings& settings_;
  const RunControl& control_;
  // The user ID the job started with, once checked; none when it is no ID.
  const std::optional<Text> userId_;
  // The user's folder, from that ID.
  const std::filesystem::path userFolder_;
  std::unique_ptr<QLockFile> lock_;
  NameRules nameRules_;
  std::int32_t savedInARow_ = 0;
  JobOutcome outcome_ = JobOutcome::Cancelled;
  // Shared with the downloads under `shared_`.
  std::mutex shared_;
  // Its own lock; made once the folder is taken.
  std::unique_ptr<ArchiveWriter> archive_;
  // When each host that asked for a wait may be asked again.
  std::map<std::string, std::chrono::steady_clock::time_point> hostFreeAt_;
  // Names whose downloads are under way, and their videos' ids.
  std::map<std::filesystem::path, Text> claimed_;
  bool diskFull_ = false;
  JobSummary summary_;
  // Last, so that it is gone (its downloads ended) before what they use.
  std::unique_ptr<DownloadPool> pool_;
};

}  // namespace vidlark

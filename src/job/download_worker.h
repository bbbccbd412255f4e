// The download job: pages through a user's video list on the service, lists
// every video and saves its media file below the run directory.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "job/job_window.h"
#include "job/retry_policy.h"
#include "net/media_download.h"
#include "util/run_control.h"
#include "util/text.h"

namespace vidlark {

// Videos asked for per list page, and the step of the offset.
constexpr std::int32_t ListPageSize = 21;
// A service that never says "no more pages" is paged this far and no further.
constexpr std::int32_t kMaxListPages = 10000;

// What the job is handed at its start instead of reading any configuration.
struct JobSettings {
  // Scheme and host of the service, e.g. "https://www.vidlark.com".
  Text serviceUrl;
  // The user ID as typed when the job started: every list page and every file
  // of the job uses it, whatever is typed meanwhile. The job takes it only as
  // CheckedUserId does; the front-ends check it before they make its folder.
  Text userId;
  // The run directory: the folder in which "视频保存" lies (the window's
  // choice, or vidlark-cli's --dir).
  std::filesystem::path runDirectory;
  // Pause and cancel; the window's thread decides, the worker obeys.
  const RunControl* control = nullptr;
  // Settings of the media downloads (tests shorten limits or add trust).
  MediaDownloadSettings media;
  std::int32_t maxListPages = kMaxListPages;
  // The job ends with "下载完成" once this many videos in a row were already
  // saved (the "anything new?" run of an archivist); 0: never.
  std::int32_t stopAtSaved = 0;
  // Media downloads at once, and share pages fetched ahead at once, while the
  // job goes on listing videos in order; 1: each video's share page and file
  // are fetched before the next video is looked at.
  std::int32_t parallelDownloads = 3;
  // All media downloads of the job together receive at most this many bytes
  // a second; 0: no cap. Pages are not slowed.
  std::uint64_t rateLimit = 0;
  // The least time between two page requests (list and share pages) to the
  // service's host, each gap drawn from one to one and a half times it; 0: none.
  std::chrono::milliseconds pageGap{0};
  // Each saved video gets a sidecar for media libraries ("<stem>.nfo"), and
  // archived videos whose sidecar is missing get theirs at the start.
  bool writeNfo = false;
  // A request worth another try (see WorthAnotherTry) is tried again after
  // each of these waits in turn; empty: no retry.
  RetryWaits retryWaits = kDefaultRetryWaits;
};

// How a job ended, for front-ends that act on it (an exit status, say); the
// user reads the same outcome in the final message.
enum class JobOutcome {
  Finished,  // "下载完成": the last page was reached, or a video older than the chosen day;
             // videos may have failed one by one (the summary counts them)
  Failed,    // "下载失败" (no answer for a list page, or the page bound was reached), a list
             // answer that is not the service's list, the user's folder in use by another
             // job or not writable, or the disk full
  Refused,   // the service's own prompt: a status code other than 0; or a user ID that is none
  Cancelled  // the control was cancelled before the job ended by itself
};

// The job's thread procedure. Returns when the job has ended (after its final
// message was closed) or promptly once the control is cancelled.
JobOutcome DownloadWorker(JobWindow& window, const JobSettings& settings);

}  // namespace vidlark

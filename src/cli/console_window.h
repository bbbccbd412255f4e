// The console runner's window: the user ID and date filter come from the
// command line, each row is printed once its status is final, the current
// download shows as one live line on a terminal, and the final message is the
// last line. With JSON output every row and the end are JSON lines instead.
//
// Two locks that never nest: the figures of the live line, which the
// downloads' progress calls (from inside their transfers) only record; and
// the output, held while printing. A terminal that blocks (a paused pager)
// holds up whoever prints, never a transfer.
#pragma once

#include <QJsonObject>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "job/download_worker.h"
#include "job/job_window.h"

namespace vidlark::cli {

struct ConsoleOptions {
  // The profile's user ID, which every JSON line carries.
  Text userId;
  std::optional<DateTime> since;
  bool json = false;
  bool verbose = false;
  bool liveProgress = false;  // stdout is a terminal
};

class ConsoleWindow : public JobWindow {
 public:
  ConsoleWindow(const ConsoleOptions& options, std::FILE* out);

  const DateFilter& Filter() override;
  void JobEnded() override;
  std::int32_t AddVideoRow(const VideoRecord& video) override;
  void SetVideoStatus(const VideoRecord& video) override;
  void ShowDownloadProgress(std::int32_t row, const MediaDownloadProgress& progress) override;
  void ShowRetryWait(std::int32_t row, std::chrono::seconds left) override;
  void ShowSlowedDown(bool slowed) override;
  void ShowGone(const ArchivedVideo& video) override;
  void ShowEnd(const Text& title, const Text& text, const std::optional<JobSummary>& summary,
               const RunControl& control) override;

  // Redraws the live line when the figures changed or `force` is set (after a
  // stop and continue). Called on a timer of its own (the main thread's, ten
  // times a second), never from the job.
  void RedrawProgress(bool force);
  // The end of the job, once the worker has returned: in JSON, its outcome line.
  void Finish(JobOutcome outcome);
  // What the job did, once it has ended: its summary (none when it did not
  // take its folder), its message, and how many videos it newly found gone.
  std::optional<JobSummary> Summary();
  Text Message();
  std::int32_t NewlyGone();

 private:
  // What a printed line shows of a video.
  struct Row {
    Text description;
    Text publishTime;
    Text videoUrl;
    VideoStatus status = VideoStatus::Downloading;
    FailureReason failure;
  };
  void PrintRow(std::int32_t row);
  // Prints the rows that are final, in list order: downloads may end out of order.
  void PrintFinishedRows();
  void ClearProgressLine();
  // A JSON line of `event`, with the profile's user ID.
  void PrintJson(const char* event, QJsonObject members);

  // The download of `row` started, or ended.
  void DownloadStarted(std::int32_t row);
  void DownloadEnded(std::int32_t row);

  const ConsoleOptions options_;
  DateFilter filter_;
  std::FILE* out_;

  // The output: held while printing, and what it prints from.
  std::mutex outputMutex_;
  std::vector<Row> rows_;
  Text message_;
  std::optional<JobSummary> summary_;
  std::int32_t newlyGone_ = 0;
  std::int32_t printed_ = 0;  // rows printed so far, from the first
  bool lineShown_ = false;

  // The live line's figures: recorded here, drawn by RedrawProgress.
  std::mutex figuresMutex_;
  // The downloads under way, by row; the live line sums them.
  struct Download {
    MediaDownloadProgress figures;
    std::chrono::steady_clock::time_point started;
  };
  std::map<std::int32_t, Download> downloads_;
  bool changed_ = false;
  // Until when the server asked the job to wait; none while it does not.
  std::optional<std::chrono::steady_clock::time_point> waitUntil_;
  // A server asked the job to slow down: one download at a time.
  bool slowed_ = false;
};

}  // namespace vidlark::cli

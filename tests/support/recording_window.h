// A headless stand-in for the main window: it keeps the controls' values and
// the list's cells, and records every call the job makes, in order.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "job/job_window.h"

namespace vidlark::testing {

// The five columns of the list, left to right, as the window draws them.
enum class ListColumn : int { Number = 0, Description = 1, PublishTime = 2, VideoUrl = 3, Status = 4 };

class RecordingWindow : public JobWindow {
 public:
  // What the user has set; may change while a job runs.
  void SetDateFilter(bool checked, DateTime value);
  // Makes ShowEnd wait until ReleaseMessages or a cancel, as a real box waits for OK.
  void HoldMessages(bool hold);
  void ReleaseMessages();

  // The calls so far, as UTF-8 lines: "ended", "message 信息：|下载完成".
  // A video's row shows as the cells it fills, "row 0", "cell 0 0 1" ... "cell
  // 0 4 正在下载", "repaint", and a change of status as "cell 0 4 完成下载".
  std::vector<std::string> calls() const;
  std::vector<std::string> messages() const;
  // Cell text as UTF-8.
  std::string cell(int row, ListColumn column) const;
  VideoStatus status(int row) const;
  // Why the row failed, in words (UTF-8); empty while it has not.
  std::string reason(int row) const;
  // The counts the job gave just before its final message.
  JobSummary summary() const;
  int rowCount() const;
  // Whether the job has said it ended.
  bool ended() const;

  const DateFilter& Filter() override;
  void JobEnded() override;
  std::int32_t AddVideoRow(const VideoRecord& video) override;
  void SetVideoStatus(const VideoRecord& video) override;
  void ShowDownloadProgress(std::int32_t row, const MediaDownloadProgress& progress) override;
  // The latest progress reported for a row (received 0 and no total when none).
  MediaDownloadProgress progress(int row) const;
  void ShowEnd(const Text& title, const Text& text, const std::optional<JobSummary>& summary,
               const RunControl& control) override;
  // Recorded as "slowed 1" and "slowed 0".
  void ShowSlowedDown(bool slowed) override;

 private:
  struct Row {
    std::map<ListColumn, Text> cells;
    VideoStatus status = VideoStatus::Downloading;
    FailureReason failure;
  };
  void RecordCell(std::int32_t row, ListColumn column, const Text& text);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  DateFilter filter_;
  JobSummary summary_;
  bool ended_ = false;
  std::vector<Row> rows_;
  std::map<int, MediaDownloadProgress> progress_;
  std::vector<std::string> calls_;
  std::vector<std::string> messages_;
  bool holdMessages_ = false;
  int released_ = 0;
};

}  // namespace vidlark::testing

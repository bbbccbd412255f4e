/*
 * Implements the JobWindow callbacks by storing rows, cells, progress and the summary, and by
 * appending a text line for each call. Everything sits under one mutex, so the job's thread can
 * write while a test thread reads copies through the accessors. Text arrives in the window's
 * encoding and is converted with GbkToUtf8 when it is logged or read. changed_ is notified on
 * recorded changes, and ShowEnd waits on it while messages are held.
 */
#include "support/recording_window.h"

#include <chrono>

#include "util/code_page.h"

namespace vidlark::testing {

void RecordingWindow::SetDateFilter(bool checked, DateTime value) {
  filter_.Set(checked ? std::optional(value) : std::nullopt);
}

void RecordingWindow::HoldMessages(bool hold) {
  std::lock_guard lock(mutex_);
  holdMessages_ = hold;
}

void RecordingWindow::ReleaseMessages() {
  std::lock_guard lock(mutex_);
  ++released_;
  changed_.notify_all();
}

std::vector<std::string> RecordingWindow::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::string> RecordingWindow::messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

// A row out of range, or a column never filled, gives an empty string.
std::string RecordingWindow::cell(int row, ListColumn column) const {
  std::lock_guard lock(mutex_);
  if (row < 0 || row >= static_cast<int>(rows_.size())) return std::string();
  const auto& cells = rows_[static_cast<size_t>(row)].cells;
  auto found = cells.find(column);
  return found == cells.end() ? std::string() : GbkToUtf8(found->second);
}

VideoStatus RecordingWindow::status(int row) const {
  std::lock_guard lock(mutex_);
  // An unknown row reports Downloading, the same as a new Row's default.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return VideoStatus::Downloading;
  return rows_[static_cast<size_t>(row)].status;
}

int RecordingWindow::rowCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(rows_.size());
}

bool RecordingWindow::ended() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

const DateFilter& RecordingWindow::Filter() { return filter_; }

void RecordingWindow::JobEnded() {
  std::lock_guard lock(mutex_);
  ended_ = true;
  calls_.push_back("ended");
  changed_.notify_all();
}

std::int32_t RecordingWindow::AddVideoRow(const VideoRecord& video) {
  std::lock_guard lock(mutex_);
  // The new row's index is the current count, so rows are numbered from 0 in order of addition,
  // while the Number cell shows index plus one: row 0 shows "1".
  auto row = static_cast<std::int32_t>(rows_.size());
  rows_.push_back(Row{{}, video.status, video.failure});
  calls_.push_back("row " + std::to_string(row));
  RecordCell(row, ListColumn::Number, std::to_string(row + 1));
  RecordCell(row, ListColumn::Description, video.description);
  RecordCell(row, ListColumn::PublishTime, video.publishTimeText);
  RecordCell(row, ListColumn::VideoUrl, video.mediaUrl);
  RecordCell(row, ListColumn::Status, StatusText(video.status));
  calls_.push_back("repaint");
  changed_.notify_all();
  return row;
}

void RecordingWindow::SetVideoStatus(const VideoRecord& video) {
  const std::int32_t row = video.row;
  const VideoStatus status = video.status;
  std::lock_guard lock(mutex_);
  if (row >= 0 && row < static_cast<std::int32_t>(rows_.size())) {
    rows_[static_cast<size_t>(row)].status = status;
    rows_[static_cast<size_t>(row)].failure = video.failure;
  }
  // The cell line is logged even for a row outside rows_; only a known row has its stored status
  // and failure changed.
  RecordCell(row, ListColumn::Status, StatusText(status));
  changed_.notify_all();
}

std::string RecordingWindow::reason(int row) const {
  std::lock_guard lock(mutex_);
  if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
  return GbkToUtf8(ReasonText(rows_[static_cast<size_t>(row)].failure));
}

// Callers hold mutex_.
void RecordingWindow::RecordCell(std::int32_t row, ListColumn column, const Text& text) {
  if (row >= 0 && row < static_cast<std::int32_t>(rows_.size())) rows_[static_cast<size_t>(row)].cells[column] = text;
  calls_.push_back("cell " + std::to_string(row) + " " + std::to_string(static_cast<int>(column)) + " " +
                   GbkToUtf8(text));
}

void RecordingWindow::ShowDownloadProgress(std::int32_t row, const MediaDownloadProgress& progress) {
  std::lock_guard lock(mutex_);
  // Only the latest report per row is kept; a later one replaces it.
  progress_[row] = progress;
}

MediaDownloadProgress RecordingWindow::progress(int row) const {
  std::lock_guard lock(mutex_);
  auto found = progress_.find(row);
  return found == progress_.end() ? MediaDownloadProgress{} : found->second;
}

JobSummary RecordingWindow::summary() const {
  std::lock_guard lock(mutex_);
  return summary_;
}

void RecordingWindow::ShowSlowedDown(bool slowed) {
  std::lock_guard lock(mutex_);
  calls_.push_back(slowed ? "slowed 1" : "slowed 0");
  changed_.notify_all();
}

void RecordingWindow::ShowEnd(const Text& title, const Text& text, const std::optional<JobSummary>& summary,
                              const RunControl& control) {
  std::unique_lock lock(mutex_);
  // A missing summary is stored as a default JobSummary.
  summary_ = summary.value_or(JobSummary());
  std::string message = GbkToUtf8(text);
  calls_.push_back("message " + GbkToUtf8(title) + "|" + message);
  messages_.push_back(message);
  changed_.notify_all();
  if (!holdMessages_) return;
  // Releases are counted rather than flagged. The wait ends only on a ReleaseMessages made after
  // this snapshot, so an earlier release does not free a later box.
  int released = released_;
  // The Waker's callback locks mutex_, so the lock is dropped while the Waker is set up.
  lock.unlock();
  // As a real box: until released, or at once when the job is cancelled.
  RunControl::Waker waker(control, [this] {
    { std::lock_guard wake(mutex_); }
    // Taking and dropping mutex_ before notifying means the waiter is either about to check the
    // predicate or already waiting, so the wakeup on cancel is not lost.
    changed_.notify_all();
  });
  lock.lock();
  changed_.wait(lock, [&] { return released_ != released || control.IsCancelled(); });
  lock.unlock();
}

}  // namespace vidlark::testing

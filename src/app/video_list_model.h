// The rows of 超级列表框1 as a table model: per row the four texts the job
// listed (code page 936, as the job wrote them), the video's status as a value,
// and the progress of a row whose file is downloading. Words for the status are
// made only when the cell is shown.
#pragma once

#include <QAbstractTableModel>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "app/list_columns.h"
#include "job/job_window.h"

namespace vidlark::app {

class VideoListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Thousandths of the file received (0 to 1000), -1 while the size is not
  // known, and no value when the row is not downloading.
  static constexpr int ProgressRole = Qt::UserRole + 1;
  // A counter that moves on with every timer tick, for the busy indication.
  static constexpr int BusyPhaseRole = Qt::UserRole + 2;
  // Whole seconds the row waits before its server may be asked again; no
  // value when it does not wait.
  static constexpr int RetryWaitRole = Qt::UserRole + 3;
  // True on every cell of a row whose video failed.
  static constexpr int FailedRole = Qt::UserRole + 4;

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  void Clear();
  // Appends the video's row; returns its index.
  std::int32_t AddVideoRow(const VideoRecord& video);
  // Appends the rows of the videos, in order, with one insertion.
  void AddVideoRows(std::span<const VideoRecord> videos);
  // The row's status, the final path of its file, and why it failed (its
  // status cell's tooltip).
  void SetStatus(std::int32_t row, VideoStatus status, const std::filesystem::path& file,
                 const FailureReason& failure = {});
  // The text a cell shows.
  Text Cell(std::int32_t row, ListColumn column) const;
  // The row's file once it is on the disk (saved now or before); else empty.
  std::filesystem::path SavedFile(std::int32_t row) const;

  // Progress of a downloading row; ignored once its status is final.
  void SetProgress(std::int32_t row, const MediaDownloadProgress& progress);
  // Until when a downloading row waits for its server; nullopt: no longer.
  void SetRetryWait(std::int32_t row, std::optional<std::chrono::steady_clock::time_point> until);
  // Moves the busy indication of every row whose size is unknown one step on,
  // and the count of every waiting row.
  void AdvanceBusyPhase();

 private:
  struct Row {
    Text description;
    Text publishTime;
    Text videoUrl;
    std::filesystem::path file;
    VideoStatus status = VideoStatus::Downloading;
    FailureReason failure;
    bool reported = false;  // the download has told how far it got
    std::uint64_t received = 0;
    std::optional<std::uint64_t> total;
    std::optional<std::chrono::steady_clock::time_point> waitUntil;
  };
  bool Valid(std::int32_t row) const { return row >= 0 && row < static_cast<std::int32_t>(rows_.size()); }
  void StatusChanged(std::int32_t row);

  std::vector<Row> rows_;
  int busyPhase_ = 0;
};

}  // namespace vidlark::app

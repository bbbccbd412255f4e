/*
 * Holds one Row per listed video and serves the rows to views, with extra roles on the status cell
 * for progress in thousandths, a shared busy phase and the seconds left to wait. SetStatus clears
 * a row's progress and wait. SetProgress and SetRetryWait only touch rows whose status is not
 * final. AdvanceBusyPhase bumps the counter once per tick and repaints only the rows that show it.
 */
#include "app/video_list_model.h"

#include "util/qt_text.h"

namespace vidlark::app {
int VideoListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int VideoListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kListColumnCount; }

QVariant VideoListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !Valid(index.row())) return {};
  const Row& row = rows_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole: return ToQString(Cell(index.row(), static_cast<ListColumn>(index.column())));
    case Qt::TextAlignmentRole: return QVariant::fromValue(kListColumns[index.column()].alignment);
    case FailedRole: return IsTrouble(row.status);
    case Qt::ToolTipRole:
      if (!row.failure || index.column() != static_cast<int>(ListColumn::Status)) return {};
      return ToQString(ReasonText(row.failure));
    case ProgressRole:
      if (IsFinal(row.status) || !row.reported || index.column() != static_cast<int>(ListColumn::Status)) return {};
      // The value -1 means the size is unknown. A total of zero is treated the same way, which
      // also keeps the division below from dividing by zero.
      if (!row.total || *row.total == 0) return -1;
      // Received is capped at total so the value stays within 0..1000; for example, 3000000 of
      // 4000000 gives 3000000*1000/4000000 = 750.
      return static_cast<int>(std::min<std::uint64_t>(row.received, *row.total) * 1000 / *row.total);
    case BusyPhaseRole: return busyPhase_;
    case RetryWaitRole: {
      if (IsFinal(row.status) || !row.waitUntil || index.column() != static_cast<int>(ListColumn::Status)) return {};
      // The count rounds up, so 1.2 s left shows as 2, and a deadline that has already passed
      // shows as 0 rather than a negative number.
      auto left = std::chrono::ceil<std::chrono::seconds>(*row.waitUntil - std::chrono::steady_clock::now());
      return static_cast<qlonglong>(std::max<std::int64_t>(left.count(), 0));
    }
    default: return {};
  }
}

QVariant VideoListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kListColumnCount) return {};
  if (role == Qt::DisplayRole) return QString::fromUtf8(kListColumns[section].header);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(kListColumns[section].alignment);
  return {};
}

Qt::ItemFlags VideoListModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void VideoListModel::Clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

std::int32_t VideoListModel::AddVideoRow(const VideoRecord& video) {
  auto row = static_cast<std::int32_t>(rows_.size());
  // The index is taken before the row is appended, so with 5 rows already present the new video
  // becomes row 5.
  AddVideoRows(std::span(&video, 1));
  return row;
}

void VideoListModel::AddVideoRows(std::span<const VideoRecord> videos) {
  if (videos.empty()) return;
  const auto first = static_cast<int>(rows_.size());
  // One insertion is announced for the whole span; inserting 3 rows after 10 announces rows 10 to
  // 12.
  beginInsertRows({}, first, first + static_cast<int>(videos.size()) - 1);
  for (const VideoRecord& video : videos) {
    Row added;
    added.description = video.description;
    added.publishTime = video.publishTimeText;
    added.videoUrl = video.mediaUrl;
    added.file = video.path;
    added.status = video.status;
    added.failure = video.failure;
    rows_.push_back(std::move(added));
  }
  endInsertRows();
}

void VideoListModel::SetStatus(std::int32_t row, VideoStatus status, const std::filesystem::path& file,
                               const FailureReason& failure) {
  if (!Valid(row)) return;
  Row& target = rows_[static_cast<size_t>(row)];
  const bool failedBefore = IsTrouble(target.status);
  target.status = status;
  target.failure = failure;
  target.file = file;
  // A new status drops the progress and wait of the old one, so ProgressRole and RetryWaitRole
  // stay empty until new reports arrive.
  target.waitUntil.reset();
  target.reported = false;
  target.received = 0;
  target.total.reset();
  // A row that fails (or no longer does) changes its colour in every cell.
  const int first = failedBefore != IsTrouble(status) ? 0 : static_cast<int>(ListColumn::Status);
  emit dataChanged(index(row, first), index(row, static_cast<int>(ListColumn::Status)));
}

Text VideoListModel::Cell(std::int32_t row, ListColumn column) const {
  if (!Valid(row)) return Text();
  const Row& cells = rows_[static_cast<size_t>(row)];
  switch (column) {
    case ListColumn::Number: return std::to_string(row + 1);
    case ListColumn::Description: return cells.description;
    case ListColumn::PublishTime: return cells.publishTime;
    case ListColumn::VideoUrl: return cells.videoUrl;
    case ListColumn::Status: return StatusText(cells.status);
  }
  return Text();
}

std::filesystem::path VideoListModel::SavedFile(std::int32_t row) const {
  if (!Valid(row)) return {};
  const Row& target = rows_[static_cast<size_t>(row)];
  // A path is returned only while the status counts as saved, so the stored path of a failed row
  // is never offered.
  return IsSaved(target.status) ? target.file : std::filesystem::path();
}

void VideoListModel::SetProgress(std::int32_t row, const MediaDownloadProgress& progress) {
  // Reports that arrive after the status is final are dropped, so a late progress event cannot
  // bring back the bar.
  if (!Valid(row) || IsFinal(rows_[static_cast<size_t>(row)].status)) return;
  Row& target = rows_[static_cast<size_t>(row)];
  target.reported = true;
  target.received = progress.received;
  target.total = progress.total;
  StatusChanged(row);
}

void VideoListModel::SetRetryWait(std::int32_t row, std::optional<std::chrono::steady_clock::time_point> until) {
  if (!Valid(row) || IsFinal(rows_[static_cast<size_t>(row)].status)) return;
  rows_[static_cast<size_t>(row)].waitUntil = until;
  StatusChanged(row);
}

void VideoListModel::AdvanceBusyPhase() {
  ++busyPhase_;
  for (size_t row = 0; row < rows_.size(); ++row) {
    const Row& each = rows_[row];
    // Only rows whose picture depends on the counter are repainted: a sweeping block when the size
    // is unknown, or a countdown while the row waits.
    if ((each.reported && !each.total) || each.waitUntil) StatusChanged(static_cast<std::int32_t>(row));
  }
}

void VideoListModel::StatusChanged(std::int32_t row) {
  QModelIndex cell = index(row, static_cast<int>(ListColumn::Status));
  emit dataChanged(cell, cell, {ProgressRole, BusyPhaseRole, RetryWaitRole});
}

}  // namespace vidlark::app

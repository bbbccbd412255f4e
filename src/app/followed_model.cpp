/*
 * Holds the rows the dialog hands it and shows five columns for each: user ID, label, archive
 * count, last check and next automatic check. SetRows replaces every row with a model reset, while
 * SetChecking and SetNextCheck change only state that one column reads and announce that column
 * for all rows. Only the label column is editable; setData passes the typed text to labelEdited_
 * and stores whatever it returns.
 */
#include "app/followed_model.h"

#include <QBrush>
#include <QColor>
#include <QLocale>
#include <algorithm>

#include "settings/followed_check.h"
#include "util/qt_text.h"

namespace vidlark::app {

FollowedModel::FollowedModel(std::function<QString(const Text&, const QString&)> labelEdited, QObject* parent)
    : QAbstractTableModel(parent), labelEdited_(std::move(labelEdited)) {}

void FollowedModel::SetRows(std::vector<Row> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void FollowedModel::SetChecking(const Text& current, const std::vector<Text>& waiting) {
  checking_ = current;
  waiting_ = waiting;
  ChangedColumn(LastCheck);
}

void FollowedModel::SetNextCheck(const QString& text) {
  nextCheck_ = text;
  ChangedColumn(NextCheck);
}

void FollowedModel::ChangedColumn(int column) {
  // With no rows there is no valid index to announce, so nothing is emitted; otherwise the range
  // covers rows 0 through rowCount()-1 of the one column.
  if (!rows_.empty()) emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

int FollowedModel::RowOf(const Text& userId) const {
  auto found = std::find_if(rows_.begin(), rows_.end(), [&](const Row& row) { return row.profile.userId == userId; });
  return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

int FollowedModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FollowedModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QString FollowedModel::LastCheckText(const Row& row) const {
  // The profile being checked wins over the waiting list, which wins over the recorded last check.
  if (!checking_.empty() && row.profile.userId == checking_) return QString::fromUtf8("正在检查…");
  if (std::find(waiting_.begin(), waiting_.end(), row.profile.userId) != waiting_.end()) {
    return QString::fromUtf8("等待检查");
  }
  return ToQString(vidlark::LastCheckText(row.profile.lastCheck));
}

QVariant FollowedModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  // Failed means a check was recorded but did not finish; a profile never checked has no lastCheck
  // and is not failed.
  const bool failed = row.profile.lastCheck && !row.profile.lastCheck->finished;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      switch (index.column()) {
        case UserId: return ToQString(row.profile.userId);
        case Label: return row.profile.label;
        // Chinese-locale grouping, so 12345 shows as 12,345; the column is right-aligned below.
        case Archived: return QLocale(QLocale::Chinese, QLocale::China).toString(static_cast<qulonglong>(row.archived));
        case LastCheck: return LastCheckText(row);
        case NextCheck: return nextCheck_;
        default: return {};
      }
    // Only the label gives an edit value, so the editor opens holding the current label.
    case Qt::EditRole: return index.column() == Label ? QVariant(row.profile.label) : QVariant();
    case Qt::ForegroundRole:
      // A failed check stands out; its reason is in the cell and its tooltip.
      if (index.column() == LastCheck && failed && LastCheckText(row) != QString::fromUtf8("正在检查…")) {
        return QBrush(QColor(0xb0, 0x00, 0x20));
      }
      return {};
    case Qt::TextAlignmentRole:
      return index.column() == Archived ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default: return {};
  }
}

QVariant FollowedModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case UserId: return QString::fromUtf8("用户ID");
    case Label: return QString::fromUtf8("备注");
    case Archived: return QString::fromUtf8("存档");
    case LastCheck: return QString::fromUtf8("上次检查");
    case NextCheck: return QString::fromUtf8("下次自动检查");
    default: return {};
  }
}

Qt::ItemFlags FollowedModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (index.isValid() && index.column() == Label) flags |= Qt::ItemIsEditable;
  return flags;
}

bool FollowedModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != Label || role != Qt::EditRole) return false;
  Row& row = rows_[static_cast<std::size_t>(index.row())];
  // The row keeps what labelEdited_ returns, which can differ from the typed text, for example the
  // old label when the write failed.
  row.profile.label = labelEdited_(row.profile.userId, value.toString());
  emit dataChanged(index, index);
  return true;
}

}  // namespace vidlark::app

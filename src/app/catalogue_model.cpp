/*
 * Turns a profile's archive into the catalogue's table. The constructor reads the archive once,
 * looks for each video's file on disk, counts the missing and gone ones, and sorts the list newest
 * first. After that, data, File, DescriptionOf and CountLine all read that fixed list, so files
 * that appear or vanish later show only in a new model.
 */
#include "app/catalogue_model.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>

#include "job/video_file.h"
#include "util/file_path.h"
#include "util/qt_text.h"

namespace vidlark::app {
namespace {

QString SizeText(std::uint64_t bytes) {
  // IEC units with one decimal: 1572864 bytes gives 1.5 MiB.
  return QLocale(QLocale::Chinese, QLocale::China)
      .formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeIecFormat);
}

}  // namespace

CatalogueModel::CatalogueModel(const std::filesystem::path& userFolder, QObject* parent)
    : QAbstractTableModel(parent), folder_(userFolder) {
  const ArchiveIndex archive = ReadArchive(userFolder);
  entries_.reserve(archive.size());
  for (const auto& [id, video] : archive.Videos()) {
    const bool present = FileExists(FileInFolder(userFolder, video.file));
    // The two counts are kept apart: a gone video whose file is also missing counts in both.
    missing_ += present ? 0 : 1;
    gone_ += video.goneSince ? 1 : 0;
    entries_.push_back(Entry{video, present});
  }
  // Larger publishSeconds come first; stable_sort keeps the archive's own order among videos
  // published in the same second.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry& a, const Entry& b) { return a.video.publishSeconds > b.video.publishSeconds; });
}

int CatalogueModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int CatalogueModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant CatalogueModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(entries_.size())) return {};
  const Entry& entry = entries_[static_cast<size_t>(index.row())];
  if (role == Qt::TextAlignmentRole) {
    // Sizes are right-aligned so that their digits line up.
    return QVariant::fromValue(index.column() == Size ? Qt::AlignRight | Qt::AlignVCenter
                                                      : Qt::AlignLeft | Qt::AlignVCenter);
  }
  // The tooltip repeats the cell's text, so a description cut off by the column can still be read
  // whole.
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  switch (index.column()) {
    case Description: return ToQString(entry.video.description);
    case PublishTime: return ToQString(entry.video.publishTimeText);
    case Size: return SizeText(entry.video.size);
    case Marks: {
      QStringList marks;
      if (!entry.present) marks << QString::fromUtf8("文件不在");
      if (entry.video.goneSince) {
        marks << QString::fromUtf8("已从主页消失（%1）")
                     .arg(QDateTime::fromSecsSinceEpoch(*entry.video.goneSince).toString("yyyy-MM-dd"));
      }
      // Both marks are joined with a Chinese comma; a present video that never left the profile
      // gets an empty cell.
      return marks.join(QString::fromUtf8("，"));
    }
    default: return {};
  }
}

QVariant CatalogueModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case Description: return QString::fromUtf8("视频描述");
    case PublishTime: return QString::fromUtf8("发布时间");
    case Size: return QString::fromUtf8("大小");
    case Marks: return QString::fromUtf8("标记");
    default: return {};
  }
}

std::filesystem::path CatalogueModel::File(int row) const {
  // A row out of range gives an empty path, and DescriptionOf gives an empty string in the same
  // case.
  if (row < 0 || row >= static_cast<int>(entries_.size())) return {};
  return FileInFolder(folder_, entries_[static_cast<size_t>(row)].video.file);
}

QString CatalogueModel::DescriptionOf(int row) const {
  if (row < 0 || row >= static_cast<int>(entries_.size())) return {};
  return ToQString(entries_[static_cast<size_t>(row)].video.description);
}

QString CatalogueModel::CountLine() const {
  const QLocale numbers(QLocale::English);  // 1,234: the grouping the Chinese texts of the program use
  return QString::fromUtf8("共 %1 个，文件不在 %2 个，已从主页消失 %3 个")
      .arg(numbers.toString(static_cast<qlonglong>(entries_.size())), numbers.toString(missing_),
           numbers.toString(gone_));
}

}  // namespace vidlark::app

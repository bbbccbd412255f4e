// What a profile's archive holds, as a table for the catalogue: newest first,
// each video's description, publish time, size and marks (its file is not
// there; it left the profile, and since when). Read from the archive alone,
// without a request and without the folder's lock.
#pragma once

#include <QAbstractTableModel>
#include <filesystem>
#include <vector>

#include "job/user_archive.h"

namespace vidlark::app {

class CatalogueModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { Description = 0, PublishTime = 1, Size = 2, Marks = 3, kColumns = 4 };

  // Reads the archive of `userFolder`, and looks whether each file is there.
  explicit CatalogueModel(const std::filesystem::path& userFolder, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // The video's file, whether it is there or not.
  std::filesystem::path File(int row) const;
  QString DescriptionOf(int row) const;
  // "共 1,234 个，文件不在 2 个，已从主页消失 5 个".
  QString CountLine() const;

 private:
  struct Entry {
    ArchivedVideo video;
    bool present = false;
  };
  const std::filesystem::path folder_;
  std::vector<Entry> entries_;
  int missing_ = 0;
  int gone_ = 0;
};

}  // namespace vidlark::app

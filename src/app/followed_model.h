// The followed profiles as the 关注 dialog lists them: user ID, the user's
// own label (which can be edited in place), the number of archived videos,
// the last check and how it went (a failure with its reason), and the next
// automatic check; a profile being checked, or waiting for its turn, says so.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <functional>
#include <vector>

#include "settings/followed_profiles.h"

namespace vidlark::app {

class FollowedModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { UserId, Label, Archived, LastCheck, NextCheck, kColumns };

  struct Row {
    FollowedProfile profile;
    std::size_t archived = 0;
  };

  // `labelEdited` keeps a label the user typed and returns it as kept.
  FollowedModel(std::function<QString(const Text& userId, const QString& label)> labelEdited, QObject* parent);

  void SetRows(std::vector<Row> rows);
  // The profile being checked and those waiting for their turn.
  void SetChecking(const Text& current, const std::vector<Text>& waiting);
  // What the next-check column shows on every row.
  void SetNextCheck(const QString& text);

  const Text& UserIdAt(int row) const { return rows_.at(static_cast<std::size_t>(row)).profile.userId; }
  const QString& LabelAt(int row) const { return rows_.at(static_cast<std::size_t>(row)).profile.label; }
  // The row of `userId`, or -1.
  int RowOf(const Text& userId) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  QString LastCheckText(const Row& row) const;
  void ChangedColumn(int column);

  std::function<QString(const Text&, const QString&)> labelEdited_;
  std::vector<Row> rows_;
  Text checking_;
  std::vector<Text> waiting_;
  QString nextCheck_;
};

}  // namespace vidlark::app

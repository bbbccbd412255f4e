// 查看存档: the catalogue of one profile's archive, newest first, with a box
// that narrows it by description as the user types, a count line, and the
// video opened by a double-click or shown in its folder from the context
// menu. Nothing is asked of the service and no lock is taken: it works beside
// a running job.
#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>

#include "app/list_menu.h"
#include "util/text.h"

class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QTableView;

namespace vidlark::app {

class CatalogueModel;

class CatalogueDialog : public QDialog {
  Q_OBJECT

 public:
  // `verify`, when given: 检查存档 below the list runs it (the check of this archive).
  CatalogueDialog(QWidget* parent, const Text& userId, const std::filesystem::path& userFolder,
                  SayCannotOpen cannotOpen, std::function<void()> verify = {});

  // The rows shown, after the filter; for tests.
  const QSortFilterProxyModel& Shown() const { return *shown_; }
  // The context menu of a shown row, owned by the caller.
  QMenu* RowMenu(int shownRow);

 private:
  std::filesystem::path FileOf(int shownRow) const;

  CatalogueModel* model_ = nullptr;
  QSortFilterProxyModel* shown_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QTableView* view_ = nullptr;
  QLabel* count_ = nullptr;
  SayCannotOpen cannotOpen_;
};

}  // namespace vidlark::app

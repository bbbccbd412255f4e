// The list's columns share its width: no horizontal scrollbar, with or
// without the vertical one, and a number column that fits the widest number
// the list shows.
#pragma once

class QTableView;

namespace vidlark::app {

class ColumnFit {
 public:
  explicit ColumnFit(QTableView& view) : view_(view) {}
  // The number column fits the widest number the list shows; false when it already did.
  bool FitNumberColumn();
  void FitToList();

 private:
  QTableView& view_;
  int numberColumnWidth_ = 0;
};

}  // namespace vidlark::app

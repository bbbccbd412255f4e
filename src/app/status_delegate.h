// Paints the status cell of a downloading row with a bar behind its text: the
// share received when the size is known, a moving block when it is not; while
// the row's server asked the job to wait, how long, in the bar's place. Every
// other cell is painted as usual.
#pragma once

#include <QStyledItemDelegate>

namespace vidlark::app {

class StatusDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace vidlark::app

// Paints the list's cells and answers their tooltips: a failed row's text in a
// colour of its own; the status cell of a downloading row with a bar behind
// its text (the share received when the size is known, a moving block when it
// is not) or, while its server asked the job to wait, how long; a cell whose
// text is cut off shows the whole text as its tooltip, a failed row's status
// cell why it failed.
#pragma once

#include <QColor>
#include <QPalette>
#include <QStyledItemDelegate>

namespace vidlark::app {

class ListDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// The text colour of a failed row: a red that reads on the palette's base
// colour, light or dark.
QColor FailedRowColour(const QPalette& palette);

// Whether the cell's text does not fit its cell and is shown cut off.
bool CellTextIsCut(const QStyleOptionViewItem& option);

}  // namespace vidlark::app

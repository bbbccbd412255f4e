/*
 * Draws the list's cells and answers their tooltips. initStyleOption sets a failed row's text
 * colour, and both paint and helpEvent call it, so that colour shows in painted cells and in
 * measured ones alike. Cells whose model gives a retry wait or a progress value get a framed box,
 * or a framed bar, drawn behind their text. A tooltip shows the model's own tip, or else the whole
 * text of a cell too narrow for it.
 */
#include "app/list_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "app/video_list_model.h"

namespace vidlark::app {

QColor FailedRowColour(const QPalette& palette) {
  // Lightness 128 divides light bases from dark ones: a white base (255) gets the darker red, a
  // black base (0) the lighter one.
  return palette.color(QPalette::Base).lightness() >= 128 ? QColor(0xb0, 0x1c, 0x1c) : QColor(0xff, 0x8a, 0x80);
}

bool CellTextIsCut(const QStyleOptionViewItem& option) {
  if (option.text.isEmpty()) return false;
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  // The margins the style leaves on either side of an item's text.
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
  // The text must fit the text rect less a margin on each side: with a metric of 1 the margin is
  // 2, so a 100-pixel rect holds text up to 96 pixels wide.
  return option.fontMetrics.horizontalAdvance(option.text) > text.width() - 2 * margin;
}

void ListDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  if (index.data(VideoListModel::FailedRole).toBool()) {
    option->palette.setColor(QPalette::Text, FailedRowColour(option->palette));
  }
}

bool ListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
  if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip || !index.isValid()) {
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  }
  // The model's own tooltip (why a row failed) comes first.
  QString tip = index.data(Qt::ToolTipRole).toString();
  if (tip.isEmpty()) {
    // A copy is used so the caller's option stays as it was; initStyleOption fills in the text
    // that is measured.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    if (CellTextIsCut(cell)) tip = cell.text;
  }
  if (tip.isEmpty()) return QStyledItemDelegate::helpEvent(event, view, option, index);
  QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
  return true;
}

void ListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QVariant wait = index.data(VideoListModel::RetryWaitRole);
  QVariant progress = index.data(VideoListModel::ProgressRole);
  if (!wait.isValid() && !progress.isValid()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem item = option;
  initStyleOption(&item, index);
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();

  painter->save();
  // Background and selection first, so that a selected row still shows as one.
  QString text = item.text;
  // The text is cleared so the style does not draw it under the bar; it is drawn last, over the
  // bar.
  item.text.clear();
  style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

  QRect track = option.rect.adjusted(2, 3, -2, -3);
  painter->setBrush(Qt::NoBrush);
  if (wait.isValid()) {
    // In the bar's place: how long the server asked the job to wait.
    painter->setPen(QColor(0xd0, 0xb0, 0x60));
    painter->drawRect(track.adjusted(0, 0, -1, -1));
    text = QString::fromUtf8("稍候 %1 秒").arg(wait.toLongLong());
  } else {
    int permille = progress.toInt();
    QRect bar = track;
    if (permille >= 0) {
      // Progress is in thousandths: 250 on a 200-pixel track gives a 50-pixel bar.
      bar.setWidth(track.width() * permille / 1000);
    } else {
      // Unknown size: a block a third of the cell wide that sweeps across it.
      int block = std::max(track.width() / 3, 1);
      int span = track.width() + block;
      int phase = index.data(VideoListModel::BusyPhaseRole).toInt();
      // Each phase step moves the block a twelfth of the span. For example, a 120-pixel track
      // gives a 40-pixel block, a 160-pixel span and a step of 13; phase 3 then gives 39 % 160 -
      // 40 = -1, and the intersection clips the block to the track.
      int left = (phase * std::max(span / 12, 1)) % span - block;
      bar = QRect(track.left() + left, track.top(), block, track.height()).intersected(track);
    }
    painter->setPen(QColor(0x9c, 0xc8, 0x9c));
    painter->drawRect(track.adjusted(0, 0, -1, -1));
    painter->fillRect(bar, QColor(0xb5, 0xe6, 0xb5));
  }

  bool selected = (option.state & QStyle::State_Selected) != 0;
  painter->setPen(item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  painter->setFont(item.font);
  painter->drawText(option.rect, static_cast<int>(item.displayAlignment), text);
  painter->restore();
}

}  // namespace vidlark::app

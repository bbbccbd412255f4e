#include "app/status_delegate.h"

#include <QApplication>
#include <QPainter>

#include "app/video_list_model.h"

namespace vidlark::app {

void StatusDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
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
      bar.setWidth(track.width() * permille / 1000);
    } else {
      // Unknown size: a block a third of the cell wide that sweeps across it.
      int block = std::max(track.width() / 3, 1);
      int span = track.width() + block;
      int phase = index.data(VideoListModel::BusyPhaseRole).toInt();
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

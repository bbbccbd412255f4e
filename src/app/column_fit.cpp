#include "app/column_fit.h"

#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <string>

#include "app/list_columns.h"

namespace vidlark::app {

bool ColumnFit::FitNumberColumn() {
  // The widest number the list shows, in the widest digit of the face, with
  // what the style leaves beside a cell's text (its margin, and as much again
  // that the delegate keeps free) and the grid line; never narrower than drawn.
  const int rows = view_.model() != nullptr ? view_.model()->rowCount() : 0;
  const int digits = static_cast<int>(std::to_string(std::max(rows, 1)).size());
  const QFontMetrics metrics = view_.fontMetrics();
  int digitWidth = 0;
  for (char digit = '0'; digit <= '9'; ++digit) digitWidth = std::max(digitWidth, metrics.horizontalAdvance(digit));
  QStyle* style = view_.style();
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view_) + 1;
  const int width =
      std::max(kListColumns[static_cast<int>(ListColumn::Number)].width, digits * digitWidth + 4 * margin + 1);
  if (width == numberColumnWidth_) return false;
  numberColumnWidth_ = width;
  return true;
}

void ColumnFit::FitToList() {
  if (numberColumnWidth_ == 0) FitNumberColumn();
  const int width = view_.viewport()->width();
  int fixed = 0;
  int flexible = 0;
  for (const ColumnLook& look : kListColumns) (look.flexible ? flexible : fixed) += look.width;
  // The number column takes what its numbers need from the flexible ones.
  const int number = static_cast<int>(ListColumn::Number);
  fixed += numberColumnWidth_ - kListColumns[number].width;
  view_.setColumnWidth(number, numberColumnWidth_);
  // What the fixed columns leave is shared by the flexible ones as their
  // widths were drawn; the last of them takes the rounding.
  int room = std::max(width - fixed, 0);
  int given = 0;
  int lastFlexible = 0;
  for (int column = 0; column < kListColumnCount; ++column) {
    if (!kListColumns[column].flexible) continue;
    int share = room * kListColumns[column].width / flexible;
    view_.setColumnWidth(column, share);
    given += share;
    lastFlexible = column;
  }
  view_.setColumnWidth(lastFlexible, view_.columnWidth(lastFlexible) + room - given);
}

}  // namespace vidlark::app

// The five columns of 超级列表框1, left to right, described once: header,
// alignment, drawn width, and whether the column gives or takes width when the
// list's width changes.
#pragma once

#include <Qt>

namespace vidlark::app {

enum class ListColumn : int {
  Number = 0,
  Description = 1,
  PublishTime = 2,
  VideoUrl = 3,
  Status = 4,
};
inline constexpr int kListColumnCount = 5;

struct ColumnLook {
  const char* header;  // UTF-8
  Qt::Alignment alignment;
  int width;      // as drawn, in pixels
  bool flexible;  // shares the list's width with the other flexible ones
};

inline constexpr ColumnLook kListColumns[kListColumnCount] = {
    {"编号", Qt::AlignLeft | Qt::AlignVCenter, 40, false},
    {"视频描述", Qt::AlignCenter, 190, true},
    {"发布时间", Qt::AlignCenter, 125, false},
    {"视频地址", Qt::AlignCenter, 240, true},
    {"状态", Qt::AlignCenter, 80, false},
};

}  // namespace vidlark::app

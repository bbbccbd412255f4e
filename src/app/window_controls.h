// The main window's controls, made at the places the window was drawn with
// (the names the window gives them, their faces, accessible names and
// keyboard order). Nothing is connected here: the window does that.
#pragma once

#include <QTime>

class QAbstractItemModel;
class QCheckBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class QWidget;

namespace vidlark::app {

struct WindowControls {
  QGroupBox* settingsBox = nullptr;       // 分组框1
  QLabel* userIdLabel = nullptr;          // 标签2
  QLineEdit* userIdEdit = nullptr;        // 编辑框1
  QPushButton* followButton = nullptr;    // "关注…"
  QCheckBox* dateCheck = nullptr;         // 选择框1
  QDateTimeEdit* dateBox = nullptr;       // 日期框1
  QTime dateBoxTime;                      // the time of day it was made at, which the job's date keeps
  QToolButton* settingsButton = nullptr;  // "设置…"
  QPushButton* startButton = nullptr;     // 按钮_开始采集
  QGroupBox* listBox = nullptr;           // 分组框2
  QTableView* listView = nullptr;         // 超级列表框1
};

// The controls of `window`, the list showing `list`.
WindowControls MakeWindowControls(QWidget& window, QAbstractItemModel& list);

}  // namespace vidlark::app

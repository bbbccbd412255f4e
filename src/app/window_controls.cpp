/*
 * Builds the main window's widgets at fixed pixel positions and hands them back as a struct of
 * pointers. Each widget is parented either to the window or to one of its two group boxes, so Qt
 * deletes them with the window and the struct owns none of them. The table view is bound to the
 * caller's model, which it does not own, and gets a ListDelegate. The keyboard order is set last,
 * after every widget in the chain exists.
 */
#include "app/window_controls.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <limits>

#include "app/list_columns.h"
#include "app/list_delegate.h"

namespace vidlark::app {

WindowControls MakeWindowControls(QWidget& window, QAbstractItemModel& list) {
  WindowControls c;
  // The window is the parent, so Qt's parent–child ownership deletes this box. The children made
  // inside the box are positioned relative to it.
  c.settingsBox = new QGroupBox(QString::fromUtf8("下载设置"), &window);
  c.settingsBox->setObjectName(QString::fromUtf8("分组框1"));
  c.settingsBox->setGeometry(8, 16, 704, 72);

  c.userIdLabel = new QLabel(QString::fromUtf8("用户ID:"), c.settingsBox);
  c.userIdLabel->setObjectName(QString::fromUtf8("标签2"));
  c.userIdLabel->setGeometry(8, 32, 48, 24);

  c.userIdEdit = new QLineEdit(QString::fromUtf8("36180427593"), c.settingsBox);
  c.userIdEdit->setObjectName(QString::fromUtf8("编辑框1"));
  c.userIdEdit->setGeometry(56, 32, 88, 24);
  // This lifts QLineEdit's default length cap, so a pasted ID is never cut short.
  c.userIdEdit->setMaxLength(std::numeric_limits<int>::max());
  c.userIdLabel->setBuddy(c.userIdEdit);  // screen readers name the box by its label
  c.userIdEdit->setAccessibleName(QString::fromUtf8("用户ID"));

  // In the room the designed layout leaves between the ID box and the date check box.
  c.followButton = new QPushButton(QString::fromUtf8("关注…"), c.settingsBox);
  c.followButton->setObjectName(QString::fromUtf8("按钮_关注"));
  c.followButton->setToolTip(QString::fromUtf8("关注的用户：立即检查、自动检查、查看存档"));
  c.followButton->setGeometry(152, 32, 64, 24);
  // Without auto-default, focusing this button does not make it the one that Enter presses.
  c.followButton->setAutoDefault(false);

  c.dateCheck = new QCheckBox(QString::fromUtf8("发布日期不得小于:"), c.settingsBox);
  c.dateCheck->setObjectName(QString::fromUtf8("选择框1"));
  c.dateCheck->setGeometry(304, 29, 128, 32);

  // The time is read once, so the box's value and dateBoxTime share the same moment even if the
  // clock moves between two separate reads.
  QDateTime created = QDateTime::currentDateTime();
  c.dateBoxTime = created.time();
  c.dateBox = new QDateTimeEdit(created, c.settingsBox);
  c.dateBox->setObjectName(QString::fromUtf8("日期框1"));
  c.dateBox->setAccessibleName(QString::fromUtf8("发布日期不得小于"));
  c.dateBox->setGeometry(437, 32, 112, 24);
  // Only the date is shown, but the box's value still carries the time of day it was created with.
  c.dateBox->setDisplayFormat(QString::fromUtf8("yyyy年M月d日"));
  c.dateBox->setCalendarPopup(true);
  // The long date and the calendar button share 112 pixels: one point less lets the widest date fit.
  QFont dateFace = window.font();
  dateFace.setPointSize(8);
  c.dateBox->setFont(dateFace);
  // Both ends of the range are set explicitly, from year 100 up to the last second of 9999.
  c.dateBox->setMinimumDateTime(QDateTime(QDate(100, 1, 1), QTime(0, 0)));
  c.dateBox->setMaximumDateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)));

  // Beside the date box, in the 27 pixels the designed layout leaves before the start button.
  c.settingsButton = new QToolButton(c.settingsBox);
  c.settingsButton->setObjectName(QString::fromUtf8("按钮_设置"));
  c.settingsButton->setText(QString::fromUtf8("…"));
  c.settingsButton->setToolTip(QString::fromUtf8("设置… (Ctrl+,)"));
  c.settingsButton->setAccessibleName(QString::fromUtf8("设置…"));
  c.settingsButton->setGeometry(551, 32, 23, 24);
  // StrongFocus lets both Tab and a click give it focus, which keeps it a stop in the tab chain
  // set below.
  c.settingsButton->setFocusPolicy(Qt::StrongFocus);

  c.startButton = new QPushButton(QString::fromUtf8("开始下载"), c.settingsBox);
  c.startButton->setObjectName(QString::fromUtf8("按钮_开始采集"));
  c.startButton->setGeometry(576, 21, 112, 40);

  c.listBox = new QGroupBox(QString::fromUtf8("视频列表"), &window);
  c.listBox->setObjectName(QString::fromUtf8("分组框2"));
  c.listBox->setGeometry(8, 104, 704, 400);

  c.listView = new QTableView(c.listBox);
  c.listView->setObjectName(QString::fromUtf8("超级列表框1"));
  c.listView->setAccessibleName(QString::fromUtf8("视频列表"));
  c.listView->setGeometry(8, 16, 688, 376);
  // The view only refers to the model, so the model must outlive the view. The delegate is
  // parented to the view and is deleted with it.
  c.listView->setModel(&list);
  c.listView->setItemDelegate(new ListDelegate(c.listView));
  c.listView->setShowGrid(true);
  c.listView->setSelectionBehavior(QAbstractItemView::SelectRows);
  c.listView->setSelectionMode(QAbstractItemView::SingleSelection);
  // The list is display-only: clicking selects one whole row at a time and never opens an editor.
  c.listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // With sorting off, the view shows rows in the model's own order.
  c.listView->setSortingEnabled(false);
  c.listView->setWordWrap(false);
  c.listView->setTextElideMode(Qt::ElideRight);
  c.listView->verticalHeader()->hide();
  // Rows of one fixed height keep a list of many thousand rows smooth.
  c.listView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The row height is the font's line height plus 6 pixels of padding; for example, a 14-pixel
  // font gives 20-pixel rows.
  c.listView->verticalHeader()->setDefaultSectionSize(c.listView->fontMetrics().height() + 6);
  QHeaderView* header = c.listView->horizontalHeader();
  header->setSectionsMovable(true);
  // Users can drag columns into a new order, but clicking a header does nothing and no sort arrow
  // appears.
  header->setSectionsClickable(false);
  header->setSortIndicatorShown(false);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::Interactive);
  for (int column = 0; column < kListColumnCount; ++column) {
    // Each column's starting width comes from kListColumns. The user can still resize it, because
    // the resize mode is Interactive.
    c.listView->setColumnWidth(column, kListColumns[column].width);
  }
  QPalette colours = c.listView->palette();
  // White background and black text are forced, whatever the desktop's colour scheme is.
  colours.setColor(QPalette::Base, Qt::white);
  colours.setColor(QPalette::Text, Qt::black);
  c.listView->setPalette(colours);
  // A right-click emits customContextMenuRequested and shows no built-in menu.
  c.listView->setContextMenuPolicy(Qt::CustomContextMenu);

  // Keyboard order as the eye reads the window: from the top left.
  QWidget::setTabOrder(c.userIdEdit, c.followButton);
  // Each setTabOrder call places its second widget right after its first, so these calls build a
  // single chain ending at the list.
  QWidget::setTabOrder(c.followButton, c.dateCheck);
  QWidget::setTabOrder(c.dateCheck, c.dateBox);
  QWidget::setTabOrder(c.dateBox, c.settingsButton);
  QWidget::setTabOrder(c.settingsButton, c.startButton);
  QWidget::setTabOrder(c.startButton, c.listView);
  return c;
}

}  // namespace vidlark::app

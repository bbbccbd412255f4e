#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>

#include "util/code_page.h"
#include "window_fixture.h"

namespace vidlark::testing {
namespace {

using namespace std::chrono_literals;

TEST_F(WindowTest, TitleIconAndBorder) {
  EXPECT_EQ(window->windowTitle().toStdString(), "Vidlark下载助手 ");
  EXPECT_EQ(window->windowIcon().pixmap(32, 32).size(), QSize(32, 32));
  EXPECT_FALSE(window->windowIcon().availableSizes().isEmpty());
  EXPECT_EQ(window->windowIcon().availableSizes().size(), 7)
      << "drawn for every size from 16 to 256: sharp at any scale";
  Qt::WindowFlags flags = window->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "the user cannot resize it";
  // The outer frame as the window system reports it (the offscreen platform draws none).
  // The window fits its frame once shown, and again after a slow window manager framed it.
  EXPECT_TRUE(WaitUntil([this] { return window->frameGeometry().size() == QSize(729, 549); }, 2s));
  QRect screen = window->screen()->geometry();
  EXPECT_EQ(window->frameGeometry().topLeft(), QPoint((screen.width() - 729) / 2, (screen.height() - 549) / 2));
}

TEST_F(WindowTest, TheEightControls) {
  struct Expected {
    const char* name;
    const char* kind;
    const char* parent;
    QRect place;
    const char* text;
  };
  const Expected controls[] = {
      {"分组框1", "QGroupBox", "", {8, 16, 704, 72}, "下载设置"},
      {"标签2", "QLabel", "分组框1", {8, 32, 48, 24}, "用户ID:"},
      {"编辑框1", "QLineEdit", "分组框1", {56, 32, 88, 24}, "36180427593"},
      {"选择框1", "QCheckBox", "分组框1", {304, 29, 128, 32}, "发布日期不得小于:"},
      {"日期框1", "QDateTimeEdit", "分组框1", {437, 32, 112, 24}, nullptr},
      // "设置…", in the gap between the date box and the start button.
      {"按钮_设置", "QToolButton", "分组框1", {551, 32, 23, 24}, "…"},
      {"按钮_开始采集", "QPushButton", "分组框1", {576, 21, 112, 40}, "开始下载"},
      {"分组框2", "QGroupBox", "", {8, 104, 704, 400}, "视频列表"},
      {"超级列表框1", "QTableView", "分组框2", {8, 16, 688, 376}, nullptr},
  };
  for (const Expected& c : controls) {
    auto* widget = Child<QWidget>(c.name);
    ASSERT_NE(widget, nullptr) << c.name;
    EXPECT_STREQ(widget->metaObject()->className(), c.kind) << c.name;
    EXPECT_EQ(widget->parentWidget()->objectName().toStdString(), c.parent) << c.name;
    EXPECT_EQ(widget->geometry(), c.place) << c.name;
    if (c.text == nullptr) continue;
    QString text;
    if (auto* box = qobject_cast<QGroupBox*>(widget)) text = box->title();
    if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) text = edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
    EXPECT_EQ(text.toStdString(), c.text) << c.name;
    // Every caption fits its control at these sizes.
    int room = widget->width() - (qobject_cast<QCheckBox*>(widget) ? 24 : 8);
    EXPECT_LE(widget->fontMetrics().horizontalAdvance(text), room) << c.name;
  }
  EXPECT_FALSE(Child<QCheckBox>("选择框1")->isChecked());
  EXPECT_GE(Child<QLineEdit>("编辑框1")->maxLength(), 1 << 30) << "no length limit";
}

TEST_F(WindowTest, TheDateBoxHoldsTheTimeOfCreation) {
  auto* date = Child<QDateTimeEdit>("日期框1");
  EXPECT_TRUE(date->calendarPopup());
  QDateTime now = QDateTime::currentDateTime();
  EXPECT_EQ(date->date(), now.date());
  EXPECT_EQ(date->text(), QLocale(QLocale::Chinese).toString(now.date(), "yyyy年M月d日"));
  auto* field = date->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  // The widest long date, with the line edit's own margins.
  QString widest = QString::fromUtf8("2028年12月28日");
  EXPECT_LE(field->fontMetrics().horizontalAdvance(widest) + 4, field->contentsRect().width()) << "the long date fits";
  // What the job reads: the day shown, at the time of day the window was made.
  CalendarFields read;
  ASSERT_TRUE(DateTimeToCalendar(window->DateFilterValue(), read));
  EXPECT_EQ(QDate(read.year, read.month, read.day), now.date());
  EXPECT_LE(std::abs(QTime(read.hour, read.minute, read.second).secsTo(now.time())), 5);
  date->setDate(QDate(2017, 9, 5));
  ASSERT_TRUE(DateTimeToCalendar(window->DateFilterValue(), read));
  EXPECT_EQ(QDate(read.year, read.month, read.day), QDate(2017, 9, 5));
}

TEST_F(WindowTest, TheListColumnsAndLook) {
  auto* list = Child<QTableView>("超级列表框1");
  const char* headers[] = {"编号", "视频描述", "发布时间", "视频地址", "状态"};
  // Drawn 40, 190, 125, 240 and 80 wide; description and URL share what the list has beyond the fixed three.
  const int widths[] = {40, 0, 125, 0, 80};
  const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignHCenter,
                                      Qt::AlignHCenter};
  ASSERT_EQ(Model()->columnCount(), 5);
  for (int column = 0; column < 5; ++column) {
    EXPECT_EQ(Model()->headerData(column, Qt::Horizontal).toString().toStdString(), headers[column]);
    if (widths[column] != 0) {
      EXPECT_EQ(list->columnWidth(column), widths[column]) << column;
    }
    auto alignment = Model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
    EXPECT_EQ(alignment & Qt::AlignHorizontal_Mask, alignments[column]) << column;
  }
  EXPECT_EQ(Rows(), 0);
  EXPECT_TRUE(list->showGrid());
  EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_TRUE(list->horizontalHeader()->sectionsMovable());
  EXPECT_FALSE(list->horizontalHeader()->sectionsClickable()) << "a click on a header does nothing";
  EXPECT_FALSE(list->isSortingEnabled());
  EXPECT_EQ(list->palette().color(QPalette::Base), QColor(Qt::white));
  EXPECT_EQ(list->palette().color(QPalette::Text), QColor(Qt::black));
}

TEST_F(WindowTest, TheColumnsShareTheListsWidthWithOrWithoutItsScrollbar) {
  auto* list = Child<QTableView>("超级列表框1");
  auto columnsWidth = [list] {
    int sum = 0;
    for (int column = 0; column < 5; ++column) sum += list->columnWidth(column);
    return sum;
  };
  for (int rows : {0, 200}) {
    for (int n = Rows(); n < rows; ++n) {
      VideoRecord video;
      video.description = Local("一段很长的视频描述") + std::to_string(n);
      window->List().AddVideoRow(video);
    }
    ASSERT_TRUE(WaitUntil([&] { return list->verticalScrollBar()->isVisible() == (rows > 0); }, 2s)) << rows;
    ASSERT_TRUE(WaitUntil([&] { return columnsWidth() == list->viewport()->width(); }, 2s))
        << rows << ": " << columnsWidth() << " of " << list->viewport()->width();
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << rows;
    // In the proportion they were drawn, give or take a pixel.
    EXPECT_NEAR(list->columnWidth(1) * 240.0 / 190.0, list->columnWidth(3), 2.0) << rows;
  }
}

TEST_F(WindowTest, ChineseThroughoutWhateverTheSystemsLanguage) {
  auto* date = Child<QDateTimeEdit>("日期框1");
  EXPECT_EQ(date->locale(), QLocale(QLocale::Chinese, QLocale::China));
  ASSERT_NE(date->calendarWidget(), nullptr);
  EXPECT_EQ(date->calendarWidget()->locale(), QLocale(QLocale::Chinese, QLocale::China)) << "its months and days too";
  Child<QLineEdit>("编辑框1")->setText("abc");
  Press();
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  QMessageBox* box = Messages().front();
  ASSERT_NE(box->button(QMessageBox::Ok), nullptr);
  EXPECT_EQ(box->button(QMessageBox::Ok)->text().toStdString(), "确定") << "Qt's own words in Chinese";
}

}  // namespace
}  // namespace vidlark::testing

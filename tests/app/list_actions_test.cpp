// What the user does with the list and the window beyond the job: open, show
// and copy from a row, the desktop told of a job that ended unseen, and the
// keyboard. The desktop's services are real: Qt's URL handler stands in for
// the desktop's opener, and a file manager and a notification service answer
// on the tests' own session bus.
#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolTip>
#include <QUrl>

#include "app/list_delegate.h"
#include "app/video_list_model.h"
#include "support/bus_services.h"
#include "window_fixture.h"

namespace vidlark::testing {

// Every URL the program asks the desktop to open.
class DesktopOpener : public QObject {
  Q_OBJECT

 public:
  DesktopOpener() { QDesktopServices::setUrlHandler("file", this, "Open"); }
  ~DesktopOpener() override { QDesktopServices::unsetUrlHandler("file"); }
  std::vector<QUrl> opened;

 public slots:
  void Open(const QUrl& url) { opened.push_back(url); }
};

// A freedesktop file manager on its own connection to the session bus.
class FileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  std::vector<QStringList> shown;

 public slots:
  void ShowItems(const QStringList& uris, const QString& /*startupId*/) { shown.push_back(uris); }
};

namespace {

namespace fs = std::filesystem;

class ListActionsTest : public WindowTest {
 protected:
  // Runs a job of video 1 (saved) and video 2 (its media gone) to its message.
  void RunJob() {
    service.SetVideos({Video(1), Video(2)});
    service.SetMediaFault("2", MediaFault::NotFound);
    Press();
    ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
    ASSERT_EQ(Cell(0, ListColumn::Status), "完成下载");
    ASSERT_EQ(Cell(1, ListColumn::Status), "下载失败");
  }
  fs::path SavedFile() const { return SaveFolder() / "36180427593" / fs::path(u8"视频 1_2017-9-06 14-59-59.MP4"); }
  static QAction* Action(QMenu* menu, const char* startsWith) {
    for (QAction* action : menu->actions()) {
      if (action->text().startsWith(QString::fromUtf8(startsWith))) return action;
    }
    ADD_FAILURE() << "no menu item " << startsWith;
    static QAction none;
    return &none;
  }
  // A double-click as the window system sends it: press, release, then the double-click.
  void DoubleClick(int row) {
    auto* list = Child<QTableView>("超级列表框1");
    QPoint centre = list->visualRect(Model()->index(row, 1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
  }
  static QUrl FileUrl(const fs::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())); }

  DesktopOpener opener;
};

TEST_F(ListActionsTest, ASavedRowOpensItsVideoShowsItsFileAndCopiesItsTexts) {
  RunJob();
  ASSERT_TRUE(fs::exists(SavedFile()));
  std::unique_ptr<QMenu> menu(window->ListMenu(0));

  Action(menu.get(), "打开视频")->trigger();
  ASSERT_EQ(opener.opened.size(), 1u);
  EXPECT_EQ(opener.opened.back(), FileUrl(SavedFile()));

  DoubleClick(0);
  ASSERT_EQ(opener.opened.size(), 2u) << "a double-click opens it too";
  EXPECT_EQ(opener.opened.back(), FileUrl(SavedFile()));

  Action(menu.get(), "复制视频地址")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), Cell(0, ListColumn::VideoUrl));
  Action(menu.get(), "复制视频描述")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "视频 1");

  {
    FileManager fileManager;
    BusService running("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", &fileManager);
    ASSERT_TRUE(running.registered());
    Action(menu.get(), "打开所在文件夹")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !fileManager.shown.empty(); }));
    EXPECT_EQ(fileManager.shown.front(), QStringList{FileUrl(SavedFile()).toString()}) << "the file selected";
  }
  // No file manager on the bus: the folder opens as any folder would.
  Action(menu.get(), "打开所在文件夹")->trigger();
  ASSERT_TRUE(WaitUntil([&] { return opener.opened.size() == 3; }));
  EXPECT_EQ(opener.opened.back(), FileUrl(SavedFile().parent_path()));

  EXPECT_EQ(Rows(), 2) << "nothing in the menu changes the job";
  EXPECT_EQ(Caption(), "开始下载");
}

TEST_F(ListActionsTest, OnlyWhatARowHasIsOffered) {
  {
    std::unique_ptr<QMenu> before(window->ListMenu(-1));
    QAction* folder = Action(before.get(), "打开保存文件夹");
    EXPECT_TRUE(folder->text().contains(QString::fromStdString(SaveFolder().string())))
        << "where files go, before the first job: " << folder->text().toStdString();
    EXPECT_FALSE(folder->isEnabled()) << "not made yet";
    EXPECT_FALSE(Action(before.get(), "打开视频")->isEnabled());
    EXPECT_FALSE(Action(before.get(), "复制视频描述")->isEnabled());
  }
  RunJob();
  std::unique_ptr<QMenu> failed(window->ListMenu(1));
  EXPECT_FALSE(Action(failed.get(), "打开视频")->isEnabled()) << "no file";
  EXPECT_FALSE(Action(failed.get(), "打开所在文件夹")->isEnabled());
  EXPECT_TRUE(Action(failed.get(), "复制视频地址")->isEnabled());
  EXPECT_TRUE(Action(failed.get(), "复制视频描述")->isEnabled());
  DoubleClick(1);
  EXPECT_TRUE(opener.opened.empty()) << "a failed row has nothing to open";

  QAction* folder = Action(failed.get(), "打开保存文件夹");
  EXPECT_TRUE(folder->text().contains(QString::fromStdString((SaveFolder() / "36180427593").string())));
  folder->trigger();
  ASSERT_EQ(opener.opened.size(), 1u);
  EXPECT_EQ(opener.opened.back(), FileUrl(SaveFolder() / "36180427593"));
}

TEST_F(ListActionsTest, AFailedRowSaysWhyAndACutCellShowsItsWholeText) {
  service.SetMediaFault("2", MediaFault::NotFound);
  std::vector<FakeVideo> videos = {Video(1), Video(2)};
  videos[0].description = std::string(40, 'x') + "的结尾";
  service.SetVideos(videos);
  Press();
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  auto* list = Child<QTableView>("超级列表框1");
  auto tooltipOf = [list](int row, ListColumn column) -> std::string {
    QModelIndex index = list->model()->index(row, static_cast<int>(column));
    QRect cell = list->visualRect(index);
    QHelpEvent event(QEvent::ToolTip, cell.center(), list->viewport()->mapToGlobal(cell.center()));
    QToolTip::hideText();
    QApplication::sendEvent(list->viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
  };
  EXPECT_EQ(tooltipOf(1, ListColumn::Status), "服务器返回 HTTP 404") << "why the row failed";
  // A cell shown whole has no tooltip of its own: the list's, where files go, shows.
  const std::string listTip = list->toolTip().toStdString();
  EXPECT_EQ(tooltipOf(0, ListColumn::Status), listTip);
  EXPECT_EQ(tooltipOf(0, ListColumn::Number), listTip);
  EXPECT_EQ(tooltipOf(0, ListColumn::Description), std::string(40, 'x') + "的结尾") << "cut off in the list";

  // Failed rows stand out in every cell, saved ones keep the list's own colour.
  list->clearSelection();
  QImage shown = list->viewport()->grab().toImage();
  auto reddish = [&shown, list](int row, ListColumn column) {
    QRect cell = list->visualRect(list->model()->index(row, static_cast<int>(column)));
    cell = cell.intersected(shown.rect());
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
      for (int x = cell.left(); x <= cell.right(); ++x) {
        QColor pixel = shown.pixelColor(x, y);
        if (pixel.red() > pixel.green() + 60 && pixel.red() > pixel.blue() + 60) return true;
      }
    }
    return false;
  };
  for (ListColumn column : {ListColumn::Number, ListColumn::Description, ListColumn::Status}) {
    EXPECT_TRUE(reddish(1, column)) << static_cast<int>(column);
    EXPECT_FALSE(reddish(0, column)) << static_cast<int>(column);
  }
  EXPECT_NE(app::FailedRowColour(list->palette()), list->palette().color(QPalette::Text));
  QPalette dark = list->palette();
  dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
  EXPECT_GT(app::FailedRowColour(dark).lightness(), 128) << "readable on a dark list too";
}

TEST_F(ListActionsTest, WhatTheDesktopCannotOpenIsSaidWithItsPath) {
  RunJob();
  Messages().front()->close();
  QDesktopServices::unsetUrlHandler("file");
  // No opener at all: no xdg-open on the path.
  TempFolder emptyPath;
  QByteArray path = qgetenv("PATH");
  qputenv("PATH", emptyPath.path().string().c_str());
  window->ListMenu(0)->actions().front()->trigger();
  qputenv("PATH", path);
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  EXPECT_EQ(Messages().front()->text().toStdString(), "无法打开：" + SavedFile().string());
}

TEST_F(ListActionsTest, AJobThatEndsUnseenIsToldOnTheDesktop) {
  NotificationService notifications;
  BusService running("org.freedesktop.Notifications", "/org/freedesktop/Notifications", &notifications);
  ASSERT_TRUE(running.registered());

  // The user looks at another window.
  QWidget elsewhere;
  elsewhere.show();
  elsewhere.activateWindow();
  ASSERT_TRUE(WaitUntil([&] { return elsewhere.isActiveWindow(); }));
  RunJob();
  ASSERT_TRUE(WaitUntil([&] { return !notifications.notices.empty(); }));
  EXPECT_EQ(notifications.notices.front().application.toStdString(), "Vidlark下载助手");
  EXPECT_EQ(notifications.notices.front().summary.toStdString(), "信息：");
  EXPECT_TRUE(notifications.notices.front().body.startsWith(
      QString::fromUtf8("下载完成\n失败 1 个：再次开始下载会重试\n本次保存 1 个，已保存 0 个，失败 1 个")))
      << notifications.notices.front().body.toStdString();
  Messages().front()->close();
  ASSERT_TRUE(WaitUntil([this] { return window->WorkerCount() == 0; }));

  // The user watches the window: the message box is enough.
  window->activateWindow();
  ASSERT_TRUE(WaitUntil([this] { return window->isActiveWindow(); }));
  Press();
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  PumpThroughQuietPeriod();
  EXPECT_EQ(notifications.notices.size(), 1u);
}

TEST_F(ListActionsTest, TheKeyboardReachesEveryControlInReadingOrder) {
  window->activateWindow();
  ASSERT_TRUE(WaitUntil([this] { return window->isActiveWindow(); }));
  auto* edit = Child<QLineEdit>("编辑框1");
  edit->setFocus();
  // Tab walks the date box's year, month and day before it leaves the box.
  std::vector<std::string> order{edit->objectName().toStdString()};
  for (int step = 0; step < 10 && order.size() < 6; ++step) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    std::string name = QApplication::focusWidget()->objectName().toStdString();
    if (name != order.back()) order.push_back(name);
  }
  EXPECT_EQ(order,
            (std::vector<std::string>{"编辑框1", "选择框1", "日期框1", "按钮_设置", "按钮_开始采集", "超级列表框1"}));

  // Each control is named for a screen reader: the box by the label beside it.
  const std::pair<const char*, const char*> names[] = {
      {"编辑框1", "用户ID"},  {"选择框1", "发布日期不得小于:"}, {"日期框1", "发布日期不得小于"},
      {"按钮_设置", "设置…"}, {"按钮_开始采集", "开始下载"},    {"超级列表框1", "视频列表"}};
  for (const auto& [control, name] : names) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Child<QWidget>(control));
    ASSERT_NE(accessible, nullptr) << control;
    EXPECT_EQ(accessible->text(QAccessible::Name).remove(QChar('&')).toStdString(), name) << control;
  }

  // Type the ID, press Enter: the job starts.
  service.SetVideos({Video(1)});
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(Caption(), "停止下载");
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  EXPECT_EQ(Cell(0, ListColumn::Status), "完成下载");
}

}  // namespace
}  // namespace vidlark::testing

#include "list_actions_test.moc"

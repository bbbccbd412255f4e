// 查看存档: the catalogue of a profile's archive, its marks, its count line and
// its filter, opened from the main window's list for the ID in the box.
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <fstream>

#include "app/catalogue_dialog.h"
#include "window_fixture.h"

namespace vidlark::testing {
namespace {

namespace fs = std::filesystem;

// Three archived videos: one whole, one whose file is gone, one gone from the profile.
fs::path ArchiveOfThree(const fs::path& folder) {
  // Folders come first so the writes have somewhere to land; cat.MP4 and Dog.MP4 exist but
  // gone.MP4 does not, which is the record the test expects to be marked as a missing file.
  fs::create_directories(folder);
  std::ofstream(folder / "cat.MP4") << "v";
  std::ofstream(folder / "Dog.MP4") << "v";
  // One JSON record per line; publishSeconds 300, 200 and 100 give the newest-first order asserted
  // below, and only the third record carries goneSince.
  std::ofstream(folder / ".vidlark-archive")
      << R"({"id":"1","file":"cat.MP4","size":2048,"publishSeconds":300,"description":"猫咪的日常","timeText":"2017-9-06 15:00:00"})"
      << "\n"
      << R"({"id":"2","file":"gone.MP4","size":1,"publishSeconds":200,"description":"文件被删了","timeText":"t2"})"
      << "\n"
      << R"({"id":"3","file":"Dog.MP4","size":1,"publishSeconds":100,"description":"Dog walk","timeText":"t3","goneSince":1765584000})"
      << "\n";
  return folder;
}

// Reads one column of every row the model reports, so on the proxy only rows the filter lets
// through are seen.
std::vector<std::string> Column(const QAbstractItemModel& model, int column) {
  std::vector<std::string> cells;
  for (int row = 0; row < model.rowCount(); ++row) {
    cells.push_back(model.index(row, column).data().toString().toStdString());
  }
  return cells;
}

TEST_F(WindowTest, TheCatalogueShowsMarksCountsAndNarrowsAsTheUserTypes) {
  const fs::path folder = ArchiveOfThree(SaveFolder() / "123");
  app::CatalogueDialog catalogue(window.get(), "123", folder, [](const fs::path&) {});
  const QSortFilterProxyModel& shown = catalogue.Shown();
  EXPECT_EQ(Column(shown, 0), (std::vector<std::string>{"猫咪的日常", "文件被删了", "Dog walk"})) << "newest first";
  // Worked: size 2048 is 2048 / 1024 = 2.0 KiB, shown with one decimal.
  EXPECT_EQ(Column(shown, 2)[0], "2.0 KiB");
  // Row 3 shows its goneSince seconds as a day in its mark; row 1, whose file and record are both
  // in place, has no mark.
  EXPECT_EQ(Column(shown, 3), (std::vector<std::string>{"", "文件不在", "已从主页消失（2025-12-13）"}));
  EXPECT_EQ(catalogue.findChild<QLabel*>("计数")->text().toStdString(), "共 3 个，文件不在 1 个，已从主页消失 1 个");

  auto* filter = catalogue.findChild<QLineEdit*>("筛选");
  filter->setText("猫");
  EXPECT_EQ(Column(shown, 0), (std::vector<std::string>{"猫咪的日常"}));
  filter->setText("dog");
  EXPECT_EQ(Column(shown, 0), (std::vector<std::string>{"Dog walk"})) << "letters in either case";
  // RowMenu takes a row of the filtered view: with dog typed, row 0 is Dog walk, which is why the
  // copy action puts that description on the clipboard.
  std::unique_ptr<QMenu> menu(catalogue.RowMenu(0));
  std::vector<std::string> actions;
  for (QAction* action : menu->actions()) actions.push_back(action->text().toStdString());
  EXPECT_EQ(actions, (std::vector<std::string>{"打开所在文件夹", "复制视频描述"}));
  menu->actions()[1]->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Dog walk");
  // With the filter cleared, all three rows come back.
  filter->clear();
  EXPECT_EQ(shown.rowCount(), 3);
}

TEST_F(WindowTest, TheListsMenuOpensTheCatalogueOfTheIdInTheBox) {
  ArchiveOfThree(SaveFolder() / "123");
  Child<QLineEdit>("编辑框1")->setText("123");
  // Only the last two actions are checked, by their place at the end, so entries before them do
  // not matter.
  std::unique_ptr<QMenu> menu(window->ListMenu(-1));
  const QList<QAction*> actions = menu->actions();
  ASSERT_GE(actions.size(), 2);
  QAction* open = actions[actions.size() - 2];
  EXPECT_EQ(open->text().toStdString(), "查看存档…");
  EXPECT_EQ(actions.back()->text().toStdString(), "检查存档…");
  open->trigger();
  auto* catalogue = window->findChild<app::CatalogueDialog*>();
  ASSERT_NE(catalogue, nullptr);
  EXPECT_EQ(catalogue->Shown().rowCount(), 3);
  catalogue->close();

  // The same action with an ID that is not digits opens no catalogue, only the ID rule message.
  Child<QLineEdit>("编辑框1")->setText("abc");
  open->trigger();
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  EXPECT_EQ(Messages().front()->text().toStdString(), "用户ID应为1到20位数字");
}

}  // namespace
}  // namespace vidlark::testing

// 检查存档 in the window: the archive of the ID in the box checked as a job of
// the main window, a row for each video that is not whole, and 修复 in its
// message, which fetches those again through the ordinary job.
#include <QLineEdit>
#include <QMenu>
#include <fstream>
#include <map>

#include "support/folder_names.h"
#include "window_fixture.h"

namespace vidlark::testing {
namespace {

namespace fs = std::filesystem;

std::string Bytes(int n) { return std::string(64 * 1024, static_cast<char>('a' + n)); }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(WindowTest, CheckingTheArchiveListsWhatIsNotWholeAndRepairRestoresIt) {
  std::vector<FakeVideo> videos;
  for (int n = 1; n <= 4; ++n) {
    videos.push_back(FakeVideo{"\"" + std::to_string(n) + "\"", "视频 " + std::to_string(n), "1504681200", Bytes(n)});
  }
  service.SetVideos(videos);
  Child<QLineEdit>("编辑框1")->setText("123");
  Press();
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  Messages().front()->close();
  ASSERT_TRUE(WaitUntil([this] { return window->WorkerCount() == 0; }));
  const fs::path folder = SaveFolder() / "123";
  std::map<int, fs::path> files;
  for (const std::string& name : FileNames(folder)) {
    if (name.ends_with(".MP4"))
      files[name[name.find(' ') + 1] - '0'] = folder / fs::path(std::u8string(name.begin(), name.end()));
  }
  ASSERT_EQ(files.size(), 4u);
  {
    std::fstream flip(files[1], std::ios::in | std::ios::out | std::ios::binary);
    flip.seekp(100);
    flip.put('!');
  }
  fs::resize_file(files[2], 1000);
  fs::remove(files[3]);
  const size_t requests = service.requests().size();

  std::unique_ptr<QMenu> menu(window->ListMenu(-1));
  QAction* verify = menu->actions().back();
  ASSERT_EQ(verify->text().toStdString(), "检查存档…");
  verify->trigger();
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  EXPECT_EQ(service.requests().size(), requests) << "a check asks nothing of the service";
  ASSERT_EQ(Rows(), 3);
  std::map<std::string, std::string> shown;
  for (int row = 0; row < 3; ++row) shown[Cell(row, ListColumn::Description)] = Cell(row, ListColumn::Status);
  EXPECT_EQ(shown, (std::map<std::string, std::string>{{"视频 1", "损坏"}, {"视频 2", "损坏"}, {"视频 3", "缺失"}}));
  QMessageBox* box = Messages().front();
  EXPECT_EQ(box->text().toStdString(), "完好 1 个，缺失 1 个，损坏 2 个，未校验 0 个");
  EXPECT_EQ(Caption(), "开始下载");
  QAbstractButton* repair = nullptr;
  for (QAbstractButton* button : box->buttons()) {
    if (button->text() == QString::fromUtf8("修复")) repair = button;
  }
  ASSERT_NE(repair, nullptr) << "offered when something is missing or damaged";
  repair->click();

  ASSERT_TRUE(WaitUntil(
      [] { return !Messages().empty() && Messages().front()->text().startsWith(QString::fromUtf8("修复完成")); }));
  EXPECT_EQ(Messages().front()->text().toStdString(), "修复完成：已修复 3 个，无法修复 0 个");
  for (int n : {1, 2, 3}) EXPECT_TRUE(ReadFile(files[n]) == Bytes(n)) << n << " byte for byte";
  fs::path aside = files[2];
  aside += ".damaged";
  EXPECT_EQ(fs::file_size(aside), 1000u) << "the damaged copy stays";
}

}  // namespace
}  // namespace vidlark::testing

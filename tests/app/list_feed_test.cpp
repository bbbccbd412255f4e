// The hand-over from a job to the window's list when the job outruns the
// window: rows, statuses and the final message arrive complete and in order,
// pause still stops the job within one video, and a cancel loses nothing.
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <map>

#include "app/list_delegate.h"
#include "app/progress_mailbox.h"
#include "job/user_archive.h"
#include "support/folder_names.h"
#include "util/code_page.h"
#include "window_fixture.h"

namespace vidlark::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Builds `count` fake videos numbered from 1. The first field wraps the number in double quotes,
// so n = 7 gives "\"7\"". The third field falls by one per video: video 1 gets 1504681199 and
// video 300 gets 1504680900.
std::vector<FakeVideo> ManyVideos(int count) {
  std::vector<FakeVideo> videos;
  for (int n = 1; n <= count; ++n) {
    videos.push_back(FakeVideo{"\"" + std::to_string(n) + "\"", "视频 " + std::to_string(n),
                               std::to_string(1504681200 - n), "media-bytes-of-" + std::to_string(n)});
  }
  return videos;
}

// What the list's model told its view, in order: each insertion, and each
// status cell as it read when it changed.
struct ModelRecording {
  // Each rowsInserted range as (first, last), in the order the model emitted them.
  std::vector<std::pair<int, int>> insertions;
  // Per row, the status texts in the order they were read, with consecutive repeats dropped.
  std::map<int, std::vector<std::string>> statuses;
};

// The lambdas hold `recording` by reference and have no context object, so `recording` must stay
// alive for as long as `model` can emit these signals.
void Record(QAbstractItemModel* model, ModelRecording& recording) {
  QObject::connect(model, &QAbstractItemModel::rowsInserted,
                   [&recording, model](const QModelIndex&, int first, int last) {
                     recording.insertions.emplace_back(first, last);
                     for (int row = first; row <= last; ++row) {
                       // Column 4 is read as the status cell. A row's status is recorded as it
                       // reads when inserted, so a row inserted already saved starts its list at
                       // 完成下载.
                       recording.statuses[row].push_back(model->index(row, 4).data().toString().toStdString());
                     }
                   });
  QObject::connect(model, &QAbstractItemModel::dataChanged,
                   [&recording](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                     // A change that ends left of column 4 cannot touch the status, so it is
                     // skipped. A range that reaches column 4 is read for every row it covers.
                     if (bottomRight.column() < 4) return;
                     for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                       std::string status = topLeft.model()->index(row, 4).data().toString().toStdString();
                       auto& seen = recording.statuses[row];
                       // Only a status that differs from the last one seen is stored, so many
                       // changes that leave a row at 正在下载 record it once.
                       if (seen.empty() || seen.back() != status) seen.push_back(status);
                     }
                   });
}

// Counts entries whose extension equals `extension` exactly, dot included, so ".MP4" does not
// count "a.mp4". The error-code overloads make a missing or unreadable folder count as 0 instead
// of throwing.
size_t FilesIn(const fs::path& folder, const std::string& extension) {
  size_t count = 0;
  std::error_code ignored;
  for (auto it = fs::directory_iterator(folder, ignored); it != fs::directory_iterator(); it.increment(ignored)) {
    if (it->path().extension() == extension) ++count;
  }
  return count;
}

TEST_F(WindowTest, RowsStatusesAndTheMessageArriveCompleteAndInOrderWhenTheJobOutrunsTheWindow) {
  constexpr int kVideos = 300;
  service.SetVideos(ManyVideos(kVideos));
  ModelRecording recording;
  Record(Model(), recording);
  Press();
  // The window's thread does nothing meanwhile: the job lists and saves every
  // video without it.
  ASSERT_TRUE(::vidlark::testing::WaitUntil([this] { return service.targets("/media/").size() == kVideos; }))
      << "the job waited for the window's thread";
  // RowsListed counts rows the job has handed over, and Rows counts rows the model holds. 300
  // against 0 shows the hand-over waits in a queue for the window's thread.
  ASSERT_TRUE(::vidlark::testing::WaitUntil([this] { return window->RowsListed() == kVideos; }));
  EXPECT_EQ(Rows(), 0) << "nothing was shown while the window's thread was busy";
  EXPECT_EQ(Caption(), "停止下载");

  // From here the fixture's own WaitUntil is used. By the time the message shows, every queued row
  // must have reached the model.
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  EXPECT_EQ(Caption(), "开始下载");
  ASSERT_EQ(Rows(), kVideos) << "every row is on screen when the message shows";
  // Each insertion range must start where the previous one ended. For example, (0,49) then
  // (50,299) leaves next at 300, while (0,49) then (51,299) fails.
  int next = 0;
  for (const auto& [first, last] : recording.insertions) {
    EXPECT_EQ(first, next) << "rows arrive in order, none left out";
    next = last + 1;
  }
  EXPECT_EQ(next, kVideos);
  for (int row = 0; row < kVideos; ++row) {
    EXPECT_EQ(Cell(row, ListColumn::Number), std::to_string(row + 1));
    EXPECT_EQ(Cell(row, ListColumn::Description), "视频 " + std::to_string(row + 1)) << "in list order";
    const std::vector<std::string>& seen = recording.statuses[row];
    ASSERT_FALSE(seen.empty()) << row;
    EXPECT_EQ(seen.back(), "完成下载") << row;
    // Waiting, then downloading, then saved: each change in the order it happened.
    std::vector<std::string> order = {"等待下载", "正在下载", "完成下载"};
    // `at` only moves forward: each status is searched from the last match. A repeat or a skipped
    // state passes, but 正在下载 followed by 等待下载 reaches order.end() and fails.
    auto at = order.begin();
    for (const std::string& status : seen) {
      at = std::find(at, order.end(), status);
      ASSERT_NE(at, order.end()) << row << ": " << status << " came out of order";
    }
  }
}

TEST_F(WindowTest, APauseStopsTheJobWithinOneVideoOfThePress) {
  constexpr int kVideos = 400;
  service.SetVideos(ManyVideos(kVideos));
  Press();
  ASSERT_TRUE(WaitUntil([this] { return window->RowsListed() >= 30; }));
  Press();
  // Taken right after the second press, which pauses the job. The job may still finish the one
  // video it was listing.
  const size_t listedAtPress = window->RowsListed();
  EXPECT_EQ(Caption(), "继续下载");
  ASSERT_TRUE(WaitUntil([this] { return window->NewestWorkerIsParked(); }));
  EXPECT_LE(window->RowsListed(), listedAtPress + 1) << "at most the video it was listing";
  PumpThroughQuietPeriod();
  const int rows = Rows();
  // After a quiet period, every row handed over before the pause has reached the model.
  EXPECT_EQ(static_cast<size_t>(rows), window->RowsListed()) << "what was on its way is shown";
  PumpThroughQuietPeriod();
  EXPECT_EQ(Rows(), rows) << "no new rows while paused";
  // A third press resumes from the paused state (caption 继续下载), and the job then lists all 400.
  Press();
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  EXPECT_EQ(Rows(), kVideos);
}

TEST_F(WindowTest, ACancelWithRowsOnTheirWayLosesNothingTheArchiveRecorded) {
  constexpr int kVideos = 300;
  service.SetVideos(ManyVideos(kVideos));
  const fs::path folder = SaveFolder() / "36180427593";
  Press();
  // Without the window's thread, the job saves a good part of the list.
  ASSERT_TRUE(::vidlark::testing::WaitUntil([&] { return FilesIn(folder, ".MP4") >= 60; }));
  // Closing the window while the job is still saving is the cancel being tested.
  window->close();
  ASSERT_TRUE(WaitUntil([this] { return window->WorkerCount() == 0; }));
  EXPECT_TRUE(closed);

  ArchiveIndex archive = ReadArchive(folder);
  EXPECT_GE(archive.size(), 60u);
  // The number of archive entries must equal the number of .MP4 files in the folder.
  EXPECT_EQ(archive.size(), FilesIn(folder, ".MP4")) << "every whole file is in the archive";
  std::map<std::string, std::string> statusByDescription;
  for (int row = 0; row < Rows(); ++row) {
    statusByDescription[Cell(row, ListColumn::Description)] = Cell(row, ListColumn::Status);
  }
  for (const auto& [id, video] : archive.Videos()) {
    // The archive holds descriptions in GBK, so they are converted before the lookup. A
    // description with no row reads as an empty status and fails.
    EXPECT_EQ(statusByDescription[GbkToUtf8(video.description)], "完成下载")
        << "the row of every video the archive recorded shows it saved: " << id;
  }
}

TEST_F(WindowTest, TheFinalMessageListsTheVideosThatLeftTheProfile) {
  std::vector<FakeVideo> videos = ManyVideos(3);
  service.SetVideos(videos);
  Press();
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  EXPECT_TRUE(Messages().front()->detailedText().isEmpty());
  Messages().front()->button(QMessageBox::Ok)->click();
  ASSERT_TRUE(WaitUntil([this] { return window->WorkerCount() == 0 && Messages().empty(); }));

  // On this second run video 1 is still present, so the details name videos 2 and 3 but not video
  // 1.
  service.SetVideos({videos[0]});  // videos 2 and 3 deleted by their creator
  Press();
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  const std::string details = Messages().front()->detailedText().toStdString();
  EXPECT_NE(details.find("已从主页消失"), std::string::npos) << details;
  EXPECT_NE(details.find("视频 2"), std::string::npos) << details;
  EXPECT_NE(details.find("视频 3"), std::string::npos) << details;
  EXPECT_EQ(details.find("视频 1"), std::string::npos) << details;
  EXPECT_NE(Messages().front()->informativeText().toStdString().find("已从主页消失 2 个"), std::string::npos);
}

TEST(ProgressMailbox, KeepsTheFiguresOfARowStillOnItsWayToTheList) {
  app::ProgressMailbox mailbox;
  mailbox.Put(1, MediaDownloadProgress{100, 1000, 0});
  mailbox.Put(5, MediaDownloadProgress{500, 1000, 0});
  mailbox.PutWait(6, std::chrono::steady_clock::now());
  // The list shows rows 0 to 2: row 5's figures wait for its row.
  auto shown = mailbox.Take(3);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.at(1).received, 100u);
  EXPECT_TRUE(mailbox.TakeWaits(3).empty());
  mailbox.Put(5, MediaDownloadProgress{600, 1000, 0});
  // Row 1 was already taken and row 5's figures were overwritten by the later Put, so one entry
  // with 600 comes back. TakeWaits(7) likewise now releases row 6.
  shown = mailbox.Take(7);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.at(5).received, 600u) << "the latest figures, once the row is shown";
  EXPECT_EQ(mailbox.TakeWaits(7).size(), 1u);
}

TEST_F(WindowTest, TheNumberColumnShowsEveryNumberWhole) {
  auto* list = Child<QTableView>("超级列表框1");
  const int described = list->columnWidth(1) + list->columnWidth(3);
  for (int rows : {9, 10000, 100000}) {
    // Adds only the missing rows: 9, then 9991, then 90000 default records, so the last row's
    // number is `rows`.
    std::vector<VideoRecord> videos(static_cast<size_t>(rows - Rows()));
    window->List().AddVideoRows(videos);
    QApplication::processEvents();
    QModelIndex last = Model()->index(rows - 1, static_cast<int>(ListColumn::Number));
    QStyleOptionViewItem cell;
    cell.initFrom(list->viewport());
    cell.widget = list;
    cell.rect = list->visualRect(last);
    cell.text = last.data().toString();
    cell.features = QStyleOptionViewItem::HasDisplay;
    cell.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    EXPECT_EQ(cell.text.toStdString(), std::to_string(rows));
    // The cell option is built to match how the list draws a left-aligned number, so CellTextIsCut
    // judges the width the column actually has.
    EXPECT_FALSE(app::CellTextIsCut(cell)) << rows << " in " << list->columnWidth(0) << " pixels";
    // The other designed widths stay; the room comes from the description and URL columns.
    EXPECT_EQ(list->columnWidth(2), 125);
    EXPECT_EQ(list->columnWidth(4), 80);
    int sum = 0;
    for (int column = 0; column < 5; ++column) sum += list->columnWidth(column);
    // The five columns fill the viewport exactly, so the number column's growth comes out of
    // columns 1 and 3.
    EXPECT_EQ(sum, list->viewport()->width()) << rows;
    if (rows == 9) {
      EXPECT_EQ(list->columnWidth(0), 40) << "as drawn while the numbers fit";
    }
  }
  EXPECT_LT(list->columnWidth(1) + list->columnWidth(3), described);
  // Columns 1 and 3 keep their 190:240 ratio while they shrink, within 2 pixels.
  EXPECT_NEAR(list->columnWidth(1) * 240.0 / 190.0, list->columnWidth(3), 2.0);
  window->List().Clear();
  QApplication::processEvents();
  // Clear returns the number column to 40 pixels, not the width it had at 100000 rows.
  EXPECT_EQ(list->columnWidth(0), 40) << "back to its drawn width for a new list";
}

}  // namespace
}  // namespace vidlark::testing

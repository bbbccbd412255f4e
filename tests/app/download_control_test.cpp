/*
 * Drives the main window's download button through whole jobs against a fake service: one button
 * starts, pauses and resumes a job, and each job ends in an ownerless, non-modal message whose
 * worker stays counted until that box is closed. Other tests cover what is refused before any
 * request (the user ID and the save folder), the IDs the box remembers in the settings file, the
 * progress and retry-wait roles of a row's status cell, and how closing behaves at each stage.
 * Most tests follow one rhythm: set videos and faults, Press(), wait for the first message, then
 * close it and wait for WorkerCount() to reach zero.
 */
#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QSettings>
#include <QStringListModel>
#include <QTest>
#include <fstream>

#include "support/bus_services.h"
#include "support/folder_names.h"
#include "window_fixture.h"

namespace vidlark::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Builds count videos numbered from 1, each published n seconds before 1504681200 with 64 KiB of
// media, and sets the given fault under the bare number n, the key the other tests also pass to
// SetMediaFault.
std::vector<FakeVideo> Videos(int count, MediaFault fault, FakeVidlarkService& service) {
  std::vector<FakeVideo> videos;
  for (int n = 1; n <= count; ++n) {
    FakeVideo video{"\"" + std::to_string(n) + "\"", "视频 " + std::to_string(n), std::to_string(1504681200 - n),
                    std::string(64 * 1024, 'v')};
    videos.push_back(video);
    service.SetMediaFault(std::to_string(n), fault);
  }
  return videos;
}

// Twenty-five videos arrive over two list requests (checked at the end), so the rows must keep
// numbering 1 to 25 across the page boundary.
TEST_F(WindowTest, AWholeJobFillsRowsAcrossPagesAndEndsWithItsMessage) {
  std::vector<FakeVideo> videos;
  for (int n = 1; n <= 25; ++n) videos.push_back(Video(n));
  service.SetVideos(videos);
  Press();
  EXPECT_EQ(Caption(), "停止下载");
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  // The caption is back to start by the time the message exists, so a test that waits for the
  // message can press again at once.
  EXPECT_EQ(Caption(), "开始下载") << "written before the message";
  EXPECT_EQ(Rows(), 25);
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(Cell(row, ListColumn::Number), std::to_string(row + 1));
    EXPECT_EQ(Cell(row, ListColumn::Status), "完成下载");
  }
  EXPECT_EQ(Cell(0, ListColumn::Description), "视频 1");
  // Worked: video 1 is published at 1504681200 - 1 = 1504681199, one second before the 15:00:00
  // that 1504681200 gives, so the cell reads 14:59:59.
  EXPECT_EQ(Cell(0, ListColumn::PublishTime), "2017-9-06 14:59:59");
  QMessageBox* box = Messages().front();
  EXPECT_EQ(box->windowTitle().toStdString(), "信息：");
  EXPECT_EQ(box->text().toStdString(), "下载完成");
  EXPECT_EQ(box->informativeText().toStdString(),
            "本次保存 25 个，已保存 0 个，失败 0 个\n文件夹：" + (SaveFolder() / "36180427593").string())
      << "what the job did, below its message";
  EXPECT_EQ(box->parentWidget(), nullptr) << "no owner";
  EXPECT_EQ(box->windowModality(), Qt::NonModal) << "the main window stays usable";
  EXPECT_EQ(box->buttons().size(), 1);
  // The worker stays counted while its box is open; clicking OK is what lets it return, and then
  // the count drops to zero.
  EXPECT_EQ(window->WorkerCount(), 1u) << "the worker waits on its box";
  box->button(QMessageBox::Ok)->click();
  ASSERT_TRUE(WaitUntil([this] { return window->WorkerCount() == 0; }));
  EXPECT_EQ(service.targets("/share/load_videos/").size(), 2u);
  EXPECT_EQ(fs::directory_iterator(SaveFolder() / "36180427593") != fs::directory_iterator(), true);
}

// Slow media keeps the job running long enough for the second press to land while rows are still
// arriving.
TEST_F(WindowTest, ThreePressesStartPauseAndResume) {
  service.SetVideos(Videos(8, MediaFault::Slow, service));
  Press();
  EXPECT_EQ(Caption(), "停止下载");
  ASSERT_TRUE(WaitUntil([this] { return Rows() >= 2; }));
  Press();
  EXPECT_EQ(Caption(), "继续下载");
  // Once parked, whatever was under way has finished.
  ASSERT_TRUE(WaitUntil([this] { return window->ParkedAndShown(); }));
  // Rows, request count and the last row's status are taken once parked; after a quiet period none
  // of the three may have moved.
  int rows = Rows();
  size_t requests = service.requests().size();
  std::string status = Cell(rows - 1, ListColumn::Status);
  PumpThroughQuietPeriod();
  EXPECT_EQ(Rows(), rows) << "no new rows while paused";
  EXPECT_EQ(service.requests().size(), requests) << "no new requests while paused";
  EXPECT_EQ(Cell(rows - 1, ListColumn::Status), status);
  // The third press resumes the same job, so the rows climb from the snapshot to all eight instead
  // of starting again.
  Press();
  EXPECT_EQ(Caption(), "停止下载");
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  EXPECT_EQ(Rows(), 8) << "rows resume where they stopped";
  for (int row = 0; row < 8; ++row) EXPECT_EQ(Cell(row, ListColumn::Status), "完成下载");
}

// The first job's worker stays alive behind its open message, so the second press starts a second
// worker beside it; the next press must pause only the new one.
TEST_F(WindowTest, ANewJobBesideAnOpenMessagePausesOnlyTheNewOne) {
  service.SetVideos({Video(1)});
  Press();
  ASSERT_TRUE(WaitUntil([] { return Messages().size() == 1; }));
  EXPECT_EQ(Rows(), 1);
  service.SetVideos(Videos(6, MediaFault::Slow, service));
  Press();  // the first worker still waits on its box
  EXPECT_EQ(window->WorkerCount(), 2u);
  // Waits for the new job to have a row before pausing it.
  ASSERT_TRUE(WaitUntil([this] { return Rows() >= 1 && Cell(0, ListColumn::Description) == "视频 1"; }));
  Press();
  EXPECT_EQ(Caption(), "继续下载");
  // The old worker is not paused: it returns as soon as its box is closed.
  Messages().front()->button(QMessageBox::Ok)->click();
  // Closing the old box ends only the old worker: one remains, and it is the paused one.
  ASSERT_TRUE(WaitUntil([this] { return window->WorkerCount() == 1; }));
  ASSERT_TRUE(WaitUntil([this] { return window->ParkedAndShown(); }));
  int rows = Rows();
  PumpThroughQuietPeriod();
  EXPECT_EQ(Rows(), rows) << "the new one is paused";
  Press();
  ASSERT_TRUE(WaitUntil([] { return Messages().size() == 1; }));
  // Six rows once resumed, not seven: the first job's row was not kept when the second job
  // started.
  EXPECT_EQ(Rows(), 6) << "the list was cleared for the new job";
}

// The ID is taken once when the job starts: later edits of the box reach neither the list requests
// nor the folder, even with a folder for the new ID already made.
TEST_F(WindowTest, EditingTheUserIdMidJobChangesNeitherItsPagesNorItsFolder) {
  std::vector<FakeVideo> videos;
  for (int n = 1; n <= 25; ++n) videos.push_back(Video(n));
  service.SetVideos(videos);
  auto* userId = Child<QLineEdit>("编辑框1");
  userId->setText("123");
  Press();
  ASSERT_TRUE(WaitUntil([this] { return Rows() >= 1; }));
  userId->setText("456");  // typed while the first page's videos are saved
  fs::create_directories(SaveFolder() / "456");
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  auto lists = service.targets("/share/load_videos/");
  ASSERT_EQ(lists.size(), 2u);
  // The trailing & makes the match cover the whole parameter, so an ID such as 1234 would not pass
  // as 123.
  for (const std::string& list : lists) EXPECT_NE(list.find("user_id=123&"), std::string::npos) << list;
  EXPECT_EQ(FileNames(SaveFolder() / "123").size(), 25u);
  EXPECT_TRUE(fs::is_empty(SaveFolder() / "456"));
}

TEST_F(WindowTest, TheDateFilterReachesTheJobAsTheBoxesStand) {
  // Video 3 was published a second before 2017-9-06 began (the fixture's videos take n seconds off).
  service.SetVideos({Video(1), Video(2), Video(3, "1504627202")});
  // Worked: 1504681200 is 15:00:00, so the day set here begins fifteen hours earlier at
  // 1504627200; video 3 is 1504627202 - 3 = 1504627199, one second before it.
  Child<QDateTimeEdit>("日期框1")->setDate(QDate(2017, 9, 6));
  Child<QCheckBox>("选择框1")->setChecked(true);
  Press();
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  EXPECT_EQ(Messages().front()->text().toStdString(), "下载完成");
  // Videos come newest first, so the first one older than the date ends the listing and only the
  // two before it are saved.
  EXPECT_EQ(Rows(), 2) << "the older video ends the job";
  // Closing the box instead of clicking OK also releases the worker, which must be gone before the
  // next press starts a fresh job.
  Messages().front()->close();
  ASSERT_TRUE(WaitUntil([this] { return window->WorkerCount() == 0; }));

  Child<QCheckBox>("选择框1")->setChecked(false);
  Press();
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  EXPECT_EQ(Rows(), 3) << "unticked, every video is listed";
}

// The text holds more than digits, so it is refused before anything: Enter shows the rule message,
// no request is made and no folder is created.
TEST_F(WindowTest, EnterOnAnIdThatIsNoneOpensTheBoxAndStartsNothing) {
  auto* userId = Child<QLineEdit>("编辑框1");
  userId->setText("5&user_id=0");
  userId->setFocus();
  // Enter in the ID box starts a job the same way the button does.
  QTest::keyClick(userId, Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  QMessageBox* box = Messages().front();
  EXPECT_EQ(box->windowTitle().toStdString(), "信息：");
  EXPECT_EQ(box->text().toStdString(), "用户ID应为1到20位数字");
  EXPECT_EQ(Caption(), "开始下载");
  EXPECT_EQ(window->WorkerCount(), 0u);
  EXPECT_TRUE(service.requests().empty());
  EXPECT_FALSE(fs::exists(SaveFolder())) << "no folder is made";
}

TEST_F(WindowTest, TheIdBoxOffersTheIdsThatStartedAJobMostRecentFirst) {
  TempFolder config;
  const QString file = QString::fromStdString((config.path() / "vidlark.ini").string());
  // A value written by hand or damaged: what is no ID is left out.
  std::ofstream(config.path() / "vidlark.ini") << "[window]\nrecentUserIds=111, not-an-id, 222\n";
  QSettings store(file, QSettings::IniFormat);
  // The window reads the recent IDs from this store: of 111, not-an-id and 222 only the two IDs
  // are offered, in stored order.
  OpenWindow(&store);
  auto* userId = Child<QLineEdit>("编辑框1");
  ASSERT_NE(userId->completer(), nullptr);
  // Falls back to a one-entry list when the completer's model is not a QStringListModel, so a
  // wrong model type fails the comparison instead of dereferencing null.
  auto offered = [&] {
    auto* ids = qobject_cast<QStringListModel*>(userId->completer()->model());
    return ids != nullptr ? ids->stringList() : QStringList{"no list of IDs"};
  };
  EXPECT_EQ(offered(), (QStringList{"111", "222"}));

  // An empty video list makes each job finish quickly with its message.
  service.SetVideos({});
  // Each start waits for the message, closes it and waits until the window is idle, so the next
  // call finds the button reading start again.
  auto start = [&](const QString& typed) {
    userId->setText(typed);
    userId->setFocus();
    QTest::keyClick(userId, Qt::Key_Return);  // Enter still starts
    ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
    Messages().front()->close();
    ASSERT_TRUE(WaitUntil([this] { return Caption() == "开始下载" && window->WorkerCount() == 0; }));
  };
  // The blanks around 333 are trimmed before it is remembered.
  start(" 333 ");
  start("222");
  start("12a");  // no ID: not remembered
  // An ASSERT inside the lambda returns only from the lambda, so the test has to stop here itself
  // if one failed.
  if (HasFatalFailure()) return;
  // Worked: 333 is started and then 222; 222 was already listed and moves to the front, 333
  // follows, and 111 from the file falls to the end.
  EXPECT_EQ(offered(), (QStringList{"222", "333", "111"})) << "an ID typed again moves to the top, trimmed";

  // A new window reads them back; Down offers them all, whatever is typed.
  store.sync();
  // sync() wrote the first store to disk, so a second QSettings on the same file reads the updated
  // list.
  QSettings reread(file, QSettings::IniFormat);
  OpenWindow(&reread);
  userId = Child<QLineEdit>("编辑框1");
  EXPECT_EQ(offered(), (QStringList{"222", "333", "111"}));
  // 9 matches none of the three, yet Down still shows all of them in the popup, newest first.
  userId->setText("9");
  userId->setFocus();
  QTest::keyClick(userId, Qt::Key_Down);
  QAbstractItemView* popup = userId->completer()->popup();
  ASSERT_TRUE(WaitUntil([&] { return popup->isVisible(); }));
  EXPECT_EQ(popup->model()->rowCount(), 3);
  EXPECT_EQ(popup->model()->index(0, 0).data().toString(), "222");

  // No more than twenty are kept.
  for (int i = 0; i < 25; ++i) start(QString::number(1000 + i));
  if (HasFatalFailure()) return;
  EXPECT_EQ(offered().size(), 20);
  // Worked: starts of 1000 to 1024 leave the newest twenty, 1024 down to 1005, and push out 222,
  // 333 and 111.
  EXPECT_EQ(offered().front(), "1024");
  // The cap of twenty holds in the file too, read through a fresh QSettings.
  EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("window/recentUserIds").toStringList().size(), 20);
}

// Two of three videos fail with NotFound: the job's text stays the finished one, but the icon
// turns to a warning and a line about the failures comes first below it.
TEST_F(WindowTest, FailedVideosWarnAndComeFirstBelowTheMessage) {
  service.SetVideos({Video(1), Video(2), Video(3)});
  service.SetMediaFault("2", MediaFault::NotFound);
  service.SetMediaFault("3", MediaFault::NotFound);
  Press();
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  QMessageBox* box = Messages().front();
  EXPECT_EQ(box->text().toStdString(), "下载完成") << "the job's own text stays";
  EXPECT_EQ(box->icon(), QMessageBox::Warning);
  EXPECT_EQ(box->informativeText().toStdString(),
            "失败 2 个：再次开始下载会重试\n本次保存 1 个，已保存 0 个，失败 2 个\n文件夹：" +
                (SaveFolder() / "36180427593").string());
  // close() instead of OK also lets the worker return.
  box->close();
  ASSERT_TRUE(WaitUntil([this] { return window->WorkerCount() == 0; }));

  // A list page from something that is not the service: why, below the message.
  service.SetListOverride([](int) { return std::string("<html>502 Bad Gateway</html>"); });
  // Every list page is now an HTML page, so the job fails before any video: no main text, no icon,
  // and the reason with its content type leads the informative text.
  Press();
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  box = Messages().front();
  EXPECT_EQ(box->text().toStdString(), "");
  EXPECT_EQ(box->icon(), QMessageBox::NoIcon) << "no video failed";
  EXPECT_TRUE(
      box->informativeText().startsWith(QString::fromUtf8("服务器返回的不是视频列表 (text/html)\n本次保存 0 个")))
      << box->informativeText().toStdString();
}

// Table-driven: each case resets the save folder, types an ID and presses, then compares the
// message, the list requests made and every path created below the run directory.
TEST_F(WindowTest, TheUserIdAndTheSaveFolderAreCheckedBeforeAnythingIsAsked) {
  struct Case {
    const char* name;
    const char* userId;
    bool saveFolderIsAFile;
    std::vector<std::string> made;  // below the run directory
    size_t listRequests;
    std::string message;
  };
  // The expected message names the folder the job would make for 123.
  const std::string cannotWrite = "无法写入文件夹：" + (SaveFolder() / "123").string();
  const Case cases[] = {
      // The folders, and the archive that records the whole (empty) listing.
      {"ordinary", "123", false, {"视频保存", "视频保存/123", "视频保存/123/.vidlark-archive"}, 1, "下载完成"},
      {"pasted with blanks",
       " 123\t",
       false,
       {"视频保存", "视频保存/123", "视频保存/123/.vidlark-archive"},
       1,
       "下载完成"},
      // No ID: refused before anything is made or asked.
      {"empty user ID", "", false, {}, 0, "用户ID应为1到20位数字"},
      {"separator in the user ID", "a/b", false, {}, 0, "用户ID应为1到20位数字"},
      {"a way out of the save folder", "../x", false, {}, 0, "用户ID应为1到20位数字"},
      // Nothing can be saved: the job says so before it asks anything.
      {"视频保存 is a file", "123", true, {"视频保存"}, 0, cannotWrite},
  };
  // An empty listing that says there is no more, so an accepted ID costs exactly one list request
  // and leaves only the folders and the archive file.
  service.SetListOverride([](int) { return std::string(R"({"status_code":0,"extra":{"has_more":false}})"); });
  for (const Case& c : cases) {
    // Each case starts with no save folder; the last case then puts a file in its place so the job
    // cannot make folders there.
    fs::remove_all(SaveFolder());
    if (c.saveFolderIsAFile) std::ofstream(SaveFolder()) << "not a folder";
    Child<QLineEdit>("编辑框1")->setText(QString::fromUtf8(c.userId));
    // Requests are counted against the total before the press, since the service keeps every
    // case's requests.
    size_t lists = service.targets("/share/load_videos/").size();
    Press();
    ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); })) << c.name;
    EXPECT_EQ(Messages().front()->text().toStdString(), c.message) << c.name;
    EXPECT_EQ(Caption(), "开始下载") << c.name;
    EXPECT_EQ(service.targets("/share/load_videos/").size(), lists + c.listRequests) << c.name;
    std::vector<std::string> made;
    // Gathers every path below the run directory, relative to it and in generic UTF-8 form, so the
    // Chinese folder name compares with the case's text on any platform; sorted, because directory
    // order is unspecified.
    for (auto it = fs::recursive_directory_iterator(program.path()); it != fs::recursive_directory_iterator(); ++it) {
      std::u8string relative = fs::relative(it->path(), program.path()).generic_u8string();
      made.emplace_back(relative.begin(), relative.end());
    }
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, c.made) << c.name;
    // The file case must leave its file in place, and no other case may make one.
    EXPECT_EQ(c.saveFolderIsAFile, fs::is_regular_file(SaveFolder())) << c.name;
    // OK releases the worker; waiting for zero keeps one case's job from overlapping the next.
    Messages().front()->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(WaitUntil([this] { return window->WorkerCount() == 0; })) << c.name;
  }
}

// 512 KiB of slow media keeps one download under way long enough to catch a progress value
// strictly between 0 and 1000 per mille.
TEST_F(WindowTest, ProgressReachesTheDownloadingRowsStatusCell) {
  FakeVideo big = Video(1);
  big.media = std::string(512 * 1024, 'm');
  service.SetVideos({big});
  service.SetMediaFault("1", MediaFault::Slow);
  Press();
  QModelIndex status;
  ASSERT_TRUE(WaitUntil([&] {
    if (Rows() == 0) return false;
    status = Model()->index(0, static_cast<int>(ListColumn::Status));
    int permille = status.data(app::VideoListModel::ProgressRole).toInt();
    return status.data(app::VideoListModel::ProgressRole).isValid() && permille > 0 && permille < 1000;
  }));
  // Progress lives only in ProgressRole; the cell's display text does not change while it moves.
  EXPECT_EQ(status.data().toString().toStdString(), "正在下载") << "the text stays as it is";
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  EXPECT_EQ(Cell(0, ListColumn::Status), "完成下载");
  // Once the row is final the role holds no value, so no bar is drawn.
  EXPECT_FALSE(status.data(app::VideoListModel::ProgressRole).isValid()) << "no bar once final";
}

TEST_F(WindowTest, ARowShowsHowLongItsServerAskedToWait) {
  service.SetVideos({Video(1)});
  service.SetRetryAfter("2");
  // Only the first attempt at each media path gets Too Many Requests with Retry-After 2; the retry
  // succeeds, so the job still finishes.
  service.SetFlaky([](const std::string& target, int attempt) {
    return target.starts_with("/media/") && attempt == 0 ? Flake::TooManyRequests : Flake::None;
  });
  Press();
  QVariant wait;
  ASSERT_TRUE(WaitUntil([&] {
    if (Rows() == 0) return false;
    wait = Model()->index(0, static_cast<int>(ListColumn::Status)).data(app::VideoListModel::RetryWaitRole);
    return wait.isValid();
  }));
  // The role counts down from the server's 2 seconds, so a sample may read 1 or 2 but nothing
  // larger.
  EXPECT_GE(wait.toLongLong(), 1);
  EXPECT_LE(wait.toLongLong(), 2);
  EXPECT_EQ(Cell(0, ListColumn::Status), "正在下载") << "the status text stays";
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  EXPECT_EQ(Cell(0, ListColumn::Status), "完成下载");
  // The wait role is cleared once the row is finished.
  EXPECT_FALSE(
      Model()->index(0, static_cast<int>(ListColumn::Status)).data(app::VideoListModel::RetryWaitRole).isValid());
}

// Each moment gets a fresh window with its own closeCompleted connection; closing must finish
// within two seconds and leave no worker, no message and no part file.
TEST_F(WindowTest, ClosingEndsPromptlyAtAnyMoment) {
  enum class Moment { Idle, Running, Paused, MessageOpen, TwoWorkers };
  for (Moment moment : {Moment::Idle, Moment::Running, Moment::Paused, Moment::MessageOpen, Moment::TwoWorkers}) {
    SCOPED_TRACE(static_cast<int>(moment));
    // Replacing window destroys the previous iteration's window first.
    window = std::make_unique<app::MainWindow>(app::WindowSettings{service.base(), program.path()});
    closed = false;
    QObject::connect(window.get(), &app::MainWindow::closeCompleted, [this] { closed = true; });
    window->show();
    fs::remove_all(SaveFolder());
    // For MessageOpen and TwoWorkers a first job finishes and its box stays open, keeping its
    // worker alive at the close.
    if (moment == Moment::MessageOpen || moment == Moment::TwoWorkers) {
      service.SetVideos({Video(1)});
      service.SetMediaFault("1", MediaFault::None);
      Press();
      ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
    }
    if (moment == Moment::Running || moment == Moment::Paused || moment == Moment::TwoWorkers) {
      // Stall keeps downloads from ending on their own; a part file on disk shows one is under way
      // when the close arrives.
      service.SetVideos(Videos(3, MediaFault::Stall, service));
      Press();
      ASSERT_TRUE(WaitUntil([this] { return !PartFiles().empty(); })) << "a download is under way";
      // For Paused, the second press parks the job after its download has begun.
      if (moment == Moment::Paused) Press();
    }
    auto started = std::chrono::steady_clock::now();
    window->close();
    // WaitUntil's second argument bounds the wait at two seconds; the elapsed time is then checked
    // on its own.
    ASSERT_TRUE(WaitUntil([this] { return closed; }, 2s));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_EQ(window->WorkerCount(), 0u);
    // Closing takes away any open message box and leaves no unfinished part file behind.
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(PartFiles().empty());
  }
}

// The keyring is asked without a nested event loop: while it has not
// answered, the window stays itself; closed meanwhile, it ends at once with no
// worker, and the answer that comes later starts nothing.
TEST_F(WindowTest, AClosedWindowStartsNothingWhenTheKeyringAnswersLate) {
  // The fake secret service holds its answer until Release(), which keeps the keyring question
  // pending for as long as the test needs.
  HeldSecretService keyring;
  BusService held("org.freedesktop.secrets", "/org/freedesktop/secrets", &keyring);
  ASSERT_TRUE(held.registered());
  TempFolder config;
  QSettings store(QString::fromStdString((config.path() / "vidlark.ini").string()), QSettings::IniFormat);
  // A proxy URL with a user and a password entry of keyring, so starting a job has to ask the
  // secret service first.
  store.setValue("proxy/kind", "url");
  store.setValue("proxy/url", "http://me@127.0.0.1:3128");
  store.setValue("proxy/password", "keyring");
  store.sync();
  OpenWindow(&store);
  service.SetVideos({Video(1)});
  Press();
  // The caption changes before any answer, so the press does not wait on the keyring.
  EXPECT_EQ(Caption(), "停止下载") << "the press is taken at once";
  ASSERT_TRUE(WaitUntil([&] { return keyring.Held() > 0; })) << "the keyring was asked";
  // No worker exists while the password is pending.
  EXPECT_EQ(window->WorkerCount(), 0u) << "no job before the keyring answers";
  // A second press during the wait switches to the resume caption, as pausing a running job would.
  Press();
  EXPECT_EQ(Caption(), "继续下载") << "the window answers its button meanwhile";

  window->close();
  ASSERT_TRUE(WaitUntil([this] { return closed; }, 2s)) << "the close does not wait for the keyring";
  // Released only after the window has closed, so the late answer reaches a closed window; for two
  // seconds after it neither a worker nor a request may appear.
  keyring.Release();
  // The answer reaches the program (the keychain job ends), and starts nothing.
  EXPECT_FALSE(WaitUntil([this] { return window->WorkerCount() > 0 || !service.requests().empty(); }, 2s));
}

}  // namespace
}  // namespace vidlark::testing

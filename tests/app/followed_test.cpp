// 关注: the followed profiles in the window, kept in the settings file; a
// check of them through the main window's job; the automatic checks, kept by
// the systemd user manager's timer (a fake one on the tests' bus) or, where
// no manager answers, by the window itself.
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTableView>
#include <fstream>
#include <set>

#include "app/automatic_checks.h"
#include "app/followed_dialog.h"
#include "app/followed_model.h"
#include "job/user_archive.h"
#include "job/user_id.h"
#include "settings/followed_check.h"
#include "settings/followed_profiles.h"
#include "support/bus_services.h"
#include "support/folder_names.h"
#include "util/code_page.h"
#include "window_fixture.h"

namespace vidlark::testing {
namespace {

namespace fs = std::filesystem;
using app::FollowedDialog;
using app::FollowedModel;

// Adds a settings file in a temporary folder to the window fixture, for tests that open the window
// on that store and read the followed list back from the same file.
class FollowedWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    store = std::make_unique<QSettings>(QString::fromStdString((config.path() / "vidlark.ini").string()),
                                        QSettings::IniFormat);
  }
  // The base teardown runs before the store is released, so the QSettings handed to the window
  // outlives it.
  void TearDown() override {
    WindowTest::TearDown();
    store.reset();
  }

  // Writes straight to the file through Follow, without the dialog; the ASSERT ends only this
  // helper, so callers go on after a failed write.
  void FollowInFile(const std::vector<Text>& ids) { ASSERT_TRUE(Follow(*store, ids).written.ok); }
  // Clicks the window's follow button and looks among visible top-level widgets for the dialog,
  // returning null when none appeared.
  FollowedDialog* OpenDialog() {
    Child<QPushButton>("按钮_关注")->click();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<FollowedDialog*>(widget); dialog != nullptr && dialog->isVisible()) return dialog;
    }
    return nullptr;
  }
  // Display text of one model cell as UTF-8, for comparing with literals.
  static std::string ModelCell(FollowedDialog* dialog, int row, int column) {
    return dialog->Model().index(row, column).data().toString().toStdString();
  }
  // Pumps until whoever keeps the automatic checks is known.
  bool KeeperKnown() {
    // Asking is the state while the keeper is still undecided; any other value ends the wait.
    return WaitUntil([this] { return window->Automatic().WhoKeeps() != app::AutomaticChecks::Keeper::Asking; });
  }

  // config is declared before store because the store's file lives inside it.
  TempFolder config;
  std::unique_ptr<QSettings> store;
};

// The dialog takes the ID from the main window's box: a new ID is followed, a repeat is reported
// as already followed, and an ID that breaks the rule gets the rule text converted from GBK.
TEST_F(FollowedWindowTest, TheIdInTheBoxIsFollowedLabelledAndUnfollowedInTheSharedFile) {
  OpenWindow(store.get());
  FollowedDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  auto* userId = Child<QLineEdit>("编辑框1");
  auto* follow = dialog->findChild<QPushButton*>("关注");

  struct Typed {
    std::string id, said;
  };
  for (const Typed& typed : std::vector<Typed>{{"111", "已关注：111"},
                                               {"222", "已关注：222"},
                                               {"111", "已在关注中：111"},
                                               {"12ab", GbkToUtf8(UserIdRuleText())}}) {
    userId->setText(QString::fromStdString(typed.id));
    follow->click();
    EXPECT_EQ(dialog->Said().toStdString(), typed.said) << typed.id;
  }
  // The repeat and the refused ID add no rows: two rows in the order followed, nothing archived
  // and no check recorded.
  ASSERT_EQ(dialog->Model().rowCount(), 2);
  EXPECT_EQ(ModelCell(dialog, 0, FollowedModel::UserId), "111");
  EXPECT_EQ(ModelCell(dialog, 0, FollowedModel::Archived), "0");
  EXPECT_EQ(ModelCell(dialog, 0, FollowedModel::LastCheck), "未记录");

  // A label typed in place: one line, kept in the file that vidlark-cli reads.
  ASSERT_TRUE(
      dialog->Model().setData(dialog->Model().index(1, FollowedModel::Label), "  小明\n 的频道 ", Qt::EditRole));
  // Worked: the outer blanks go, and the line break with the blank after it becomes one space,
  // giving 小明 的频道 on one line.
  EXPECT_EQ(ModelCell(dialog, 1, FollowedModel::Label), "小明 的频道");
  QSettings reread(store->fileName(), QSettings::IniFormat);
  // A second QSettings on the same file shows the label was written out, not only held in the
  // model.
  EXPECT_EQ(ReadFollowed(reread).at(1).label.toStdString(), "小明 的频道");

  // The folder is made first so the test can see that unfollowing leaves it.
  fs::create_directories(SaveFolder() / "111");
  auto* list = dialog->findChild<QTableView*>("关注列表");
  list->selectRow(0);
  // Unfollowing acts on the selected row, 111 here.
  dialog->findChild<QPushButton*>("取消关注")->click();
  EXPECT_EQ(dialog->Said().toStdString(), "已取消关注：111（文件和存档保留）");
  ASSERT_EQ(dialog->Model().rowCount(), 1);
  EXPECT_EQ(ModelCell(dialog, 0, FollowedModel::UserId), "222");
  EXPECT_TRUE(fs::is_directory(SaveFolder() / "111")) << "its files stay";
  QSettings after(store->fileName(), QSettings::IniFormat);
  ASSERT_EQ(ReadFollowed(after).size(), 1u);
  // Removing 111 rewrites the list without losing 222's label.
  EXPECT_EQ(ReadFollowed(after).front().label.toStdString(), "小明 的频道") << "the other entry is kept whole";
}

// Entry 2's ID is a path and entry 3 has no ID, so both are left out; entry 4 keeps its ID, while
// its bad lastCheckAt and lastCheckSaved leave it with no recorded check.
TEST_F(FollowedWindowTest, ADamagedListShowsWhatCanBeReadAndKeepsItWhenChanged) {
  std::ofstream(store->fileName().toStdString()) << "[followed]\n"
                                                 << "1\\id=123\n1\\label=Cats\n"
                                                 << "2\\id=../../etc\n"
                                                 << "3\\label=no id at all\n"
                                                 << "4\\id=456\n4\\lastCheckAt=-5\n4\\lastCheckSaved=many\n"
                                                 << "size=4\n";
  // sync() makes the QSettings reload the file that was written behind its back.
  store->sync();
  OpenWindow(store.get());
  FollowedDialog* dialog = OpenDialog();
  ASSERT_EQ(dialog->Model().rowCount(), 2);
  EXPECT_EQ(ModelCell(dialog, 0, FollowedModel::Label), "Cats");
  EXPECT_EQ(ModelCell(dialog, 1, FollowedModel::UserId), "456");
  EXPECT_EQ(ModelCell(dialog, 1, FollowedModel::LastCheck), "未记录");
  Child<QLineEdit>("编辑框1")->setText("789");
  // Following rewrites the list: three entries, the two readable ones first as they were and 789
  // appended; entries 2 and 3 are not carried over.
  dialog->FollowTheIdInTheBox();
  QSettings reread(store->fileName(), QSettings::IniFormat);
  const std::vector<FollowedProfile> profiles = ReadFollowed(reread);
  ASSERT_EQ(profiles.size(), 3u);
  EXPECT_EQ(profiles[0].label.toStdString(), "Cats");
  EXPECT_EQ(profiles[2].userId, "789");
}

// The window and vidlark-cli write one settings file: 关注 in the window
// while ten runs of vidlark-cli --follow go on, and every profile stays.
TEST_F(FollowedWindowTest, TheWindowAndTheConsoleFollowAtOnceAndLoseNothing) {
  // A portable copy beside the window's file, which it reads and writes.
  const fs::path cli = config.path() / "vidlark-cli";
  fs::copy_file(VIDLARK_CLI_PATH, cli);
  OpenWindow(store.get());
  FollowedDialog* dialog = OpenDialog();
  std::vector<std::unique_ptr<QProcess>> runs;
  // Ten console runs follow 2001 to 2010 while the dialog follows 3001 to 3005, all writing the
  // same file at once.
  for (int n = 1; n <= 10; ++n) {
    runs.push_back(std::make_unique<QProcess>());
    runs.back()->start(QString::fromStdString(cli.string()), {"--follow", QString::number(2000 + n)});
  }
  for (int n = 1; n <= 5; ++n) {
    Child<QLineEdit>("编辑框1")->setText(QString::number(3000 + n));
    dialog->FollowTheIdInTheBox();
  }
  for (auto& run : runs) {
    // Each run gets thirty seconds; a non-zero exit prints that run's error output.
    ASSERT_TRUE(run->waitForFinished(30000));
    EXPECT_EQ(run->exitCode(), 0) << run->readAllStandardError().toStdString();
  }
  QSettings reread(store->fileName(), QSettings::IniFormat);
  std::set<Text> ids;
  for (const FollowedProfile& profile : ReadFollowed(reread)) ids.insert(profile.userId);
  // Ten plus five distinct IDs: any write that dropped another writer's entry would leave fewer
  // than 15.
  EXPECT_EQ(ids.size(), 15u);
  // Nothing in the test refreshes the dialog, so reaching 15 rows shows it rereads the file as it
  // changes.
  EXPECT_TRUE(WaitUntil([dialog] { return dialog->Model().rowCount() == 15; }))
      << "关注 follows the file as others change it: " << dialog->Model().rowCount();
}

// A label cut to its length keeps whole characters, so that what is read
// is what the next writer writes again.
TEST_F(FollowedWindowTest, ALongLabelIsCutBetweenCharactersAndReadsBackTheSame) {
  // One profile written straight to the file, to put a label on.
  FollowInFile({"123"});
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two UTF-16 units
  // 199 x's, then one character of two UTF-16 units, then more text.
  const std::optional<QString> kept = SetLabel(*store, "123", QString(199, u'x') + emoji + "tail");
  // The kept label stops at the 199 x's: the two-unit character is not kept in part, and nothing
  // after it is kept.
  EXPECT_EQ(kept, QString(199, u'x')) << "no half of the character is kept";
  QSettings first(store->fileName(), QSettings::IniFormat);
  const std::vector<FollowedProfile> read = ReadFollowed(first);
  ASSERT_EQ(read.size(), 1u);
  // Setting the label again to what was read gives the same text back, and a fresh read equals the
  // first, so a cut label stays the same from writer to writer.
  EXPECT_EQ(SetLabel(first, "123", read.front().label), read.front().label) << "written again as it was read";
  QSettings second(store->fileName(), QSettings::IniFormat);
  EXPECT_EQ(ReadFollowed(second), read);
}

// Two followed profiles checked from the dialog through the main window's job, with four slow
// videos so the check can be paused partway.
TEST_F(FollowedWindowTest, CheckNowRunsEachProfileThroughTheMainJobWithPauseAndOneMessage) {
  std::vector<FakeVideo> videos;
  for (int n = 1; n <= 4; ++n) {
    videos.push_back(Video(n));
    service.SetMediaFault(std::to_string(n), MediaFault::Slow);
  }
  service.SetVideos(videos);
  // The first profile's list is the service's; the second's is a proxy's error page.
  service.SetListOverride([](int n) -> std::optional<std::string> {
    // n counts list requests across the whole check: 111 takes request 0, so request 1, the first
    // for 222, is the error page.
    if (n == 0) return std::nullopt;
    return std::string("<html>502 Bad Gateway</html>");
  });
  FollowInFile({"111", "222"});
  // 222's label appears after its ID in the message.
  SetLabel(*store, "222", "小明");
  OpenWindow(store.get());
  FollowedDialog* dialog = OpenDialog();
  auto* checkNow = dialog->findChild<QPushButton*>("立即检查");
  EXPECT_EQ(checkNow->text().toStdString(), "全部检查") << "nothing chosen: all of them";
  checkNow->click();
  EXPECT_EQ(Caption(), "停止下载");
  // The button stays disabled while the check runs.
  EXPECT_FALSE(checkNow->isEnabled()) << "one job at a time";
  // The first profile is under way and the second waits its turn.
  EXPECT_EQ(ModelCell(dialog, 0, FollowedModel::LastCheck), "正在检查…");
  EXPECT_EQ(ModelCell(dialog, 1, FollowedModel::LastCheck), "等待检查");

  // The main window's button pauses and resumes the check as it does one ID.
  ASSERT_TRUE(WaitUntil([this] { return Rows() >= 1; }));
  // The main window's button pauses the check exactly as it pauses a download for one ID.
  Press();
  EXPECT_EQ(Caption(), "继续下载");
  ASSERT_TRUE(WaitUntil([this] { return window->ParkedAndShown(); }));
  const size_t requests = service.requests().size();
  PumpThroughQuietPeriod();
  // No request may be made during the quiet period while the check is parked.
  EXPECT_EQ(service.requests().size(), requests) << "nothing asked while paused";
  Press();

  // Both profiles end in a single message, which appears only after the last profile.
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  ASSERT_EQ(Messages().size(), 1u) << "one message for the whole check";
  QMessageBox* box = Messages().front();
  // Two users checked; the warning icon comes from 222's failure even though 111 succeeded.
  EXPECT_EQ(box->text().toStdString(), "检查完成：2 位用户");
  EXPECT_EQ(box->icon(), QMessageBox::Warning) << "a check failed";
  const std::string lines = box->informativeText().toStdString();
  // Worked: the first line is 111's counts, 4 new, 0 failed and 0 gone from the profile; 222's
  // line with its label begins right after the first line break.
  EXPECT_EQ(lines.substr(0, lines.find('\n')), "111：新增 4 个，失败 0 个，已从主页消失 0 个");
  EXPECT_EQ(lines.find("222 小明：失败：服务器返回的不是视频列表 (text/html)"), lines.find('\n') + 1) << lines;
  EXPECT_EQ(Caption(), "开始下载");
  EXPECT_EQ(FileNames(SaveFolder() / "111").size(), 4u);

  // List requests follow the profiles' order: 111's page first, then 222's.
  auto lists = service.targets("/share/load_videos/");
  ASSERT_GE(lists.size(), 2u);
  EXPECT_NE(lists[0].find("user_id=111&"), std::string::npos);
  EXPECT_NE(lists[1].find("user_id=222&"), std::string::npos);

  // Each check is in the shared file, and in the dialog: a failure with its reason.
  QSettings reread(store->fileName(), QSettings::IniFormat);
  // 111 is recorded as a finished check that saved 4; 222 as unfinished.
  const std::vector<FollowedProfile> profiles = ReadFollowed(reread);
  ASSERT_TRUE(profiles[0].lastCheck && profiles[1].lastCheck);
  EXPECT_TRUE(profiles[0].lastCheck->finished);
  EXPECT_EQ(profiles[0].lastCheck->saved, 4);
  EXPECT_FALSE(profiles[1].lastCheck->finished);
  EXPECT_EQ(ModelCell(dialog, 0, FollowedModel::Archived), "4");
  EXPECT_NE(ModelCell(dialog, 0, FollowedModel::LastCheck).find("新增 4 个"), std::string::npos);
  EXPECT_NE(ModelCell(dialog, 1, FollowedModel::LastCheck).find("失败：服务器返回的不是视频列表"), std::string::npos);
  // The failed profile's check cell has a foreground colour set.
  EXPECT_TRUE(dialog->Model().index(1, FollowedModel::LastCheck).data(Qt::ForegroundRole).isValid())
      << "a failure stands out";
  // The button is enabled again once the check has ended.
  EXPECT_TRUE(checkNow->isEnabled());
}

// The date box is the user's own downloads' limit: a check of followed
// profiles lists each profile whole (and records a whole pass) however it is set.
TEST_F(FollowedWindowTest, AFollowedCheckIgnoresTheDateBox) {
  // Videos published one, two and three days before 1504681200, all older than the ticked date.
  std::vector<FakeVideo> videos;
  for (int n = 1; n <= 3; ++n) videos.push_back(Video(n, std::to_string(1504681200 - n * 86400)));
  service.SetVideos(videos);
  FollowInFile({"111"});
  OpenWindow(store.get());
  Child<QCheckBox>("选择框1")->setChecked(true);  // today: every video of the profile is older
  // Started straight through the window; the check must still list all three and record a whole
  // pass in the archive.
  ASSERT_TRUE(window->CheckFollowed({"111"}, false));
  ASSERT_TRUE(WaitUntil([] { return !Messages().empty(); }));
  EXPECT_EQ(FileNames(SaveFolder() / "111").size(), 3u) << "the whole profile, not stopped at the date";
  EXPECT_TRUE(ReadArchive(SaveFolder() / "111").LastWholePass()) << "a whole pass, recorded";
}

// A portable copy's settings are not those the system's timer reads: its
// window keeps the automatic checks itself, says why, and never asks the
// user manager, whose runner would check other profiles.
TEST_F(FollowedWindowTest, APortableWindowKeepsItsAutomaticChecksItself) {
  // A fake user manager with the check timer is on the tests' bus, so only the window's own
  // settings can make it keep the checks itself.
  SystemdManager manager;
  BusService running("org.freedesktop.systemd1", "/org/freedesktop/systemd1", &manager);
  ASSERT_TRUE(running.registered());
  ASSERT_TRUE(running.Add(SystemdManager::kUnitPath, &manager.timer));
  window.reset();
  // Built by hand so the fourth WindowSettings field can be false, the portable case this test
  // checks.
  window = std::make_unique<app::MainWindow>(app::WindowSettings{service.base(), program.path(), store.get(), false});
  window->show();
  FollowInFile({"111"});
  FollowedDialog* dialog = OpenDialog();
  ASSERT_TRUE(KeeperKnown());
  EXPECT_EQ(window->Automatic().WhoKeeps(), app::AutomaticChecks::Keeper::Window);
  auto* box = dialog->findChild<QCheckBox*>("自动检查");
  ASSERT_TRUE(WaitUntil([box] { return box->isEnabled(); }));
  // Ticking switches on the window's own checks, and the status label names the portable case.
  box->click();
  EXPECT_TRUE(box->isChecked());
  EXPECT_NE(dialog->findChild<QLabel*>("自动检查状态")->text().indexOf(QString::fromUtf8("便携版")), -1);
  // The manager's call log stays empty: the window asks it nothing at all.
  EXPECT_TRUE(manager.calls.isEmpty()) << manager.calls.join(", ").toStdString();
}

// A last check recorded by a clock once set ahead is no check: the window's
// timer is due now, not in the year it names; no stored number overflows it.
TEST_F(FollowedWindowTest, ALastCheckInTheFutureDoesNotHoldTheWindowsTimerBack) {
  // A time far ahead and the two ends of a signed 64-bit number: none may push the next run past
  // one interval from now, nor to zero or below.
  for (const char* stored : {"4102444800", "9223372036854775807", "-9223372036854775808"}) {
    // inWindow makes the window the keeper; lastInWindow is the stored last check under test.
    store->setValue("automaticChecks/inWindow", "true");
    store->setValue("automaticChecks/lastInWindow", stored);
    store->sync();
    // The window is reopened for each stored value, after sync() has written it.
    OpenWindow(store.get());
    ASSERT_TRUE(KeeperKnown());
    ASSERT_EQ(window->Automatic().WhoKeeps(), app::AutomaticChecks::Keeper::Window);
    const std::optional<std::int64_t> next = window->Automatic().NextRun();
    ASSERT_TRUE(next) << stored;
    // The next run must fall within one kEverySeconds of now, as if the stored time were absent,
    // and stay positive whatever arithmetic is done on the extreme values.
    EXPECT_LE(*next, QDateTime::currentSecsSinceEpoch() + app::AutomaticChecks::kEverySeconds) << stored;
    EXPECT_GT(*next, 0) << stored;
  }
}

// With a manager answering, the system keeps the checks: the box enables, reloads and starts the
// timer through it, and the dialog shows the timer's next run.
TEST_F(FollowedWindowTest, TheSystemTimerIsSwitchedThroughTheUserManagerAndShowsItsNextRun) {
  SystemdManager manager;
  manager.timer.nextRunSeconds = 1797170400;  // 2026-12-13 12:00 UTC
  BusService running("org.freedesktop.systemd1", "/org/freedesktop/systemd1", &manager);
  ASSERT_TRUE(running.registered());
  ASSERT_TRUE(running.Add(SystemdManager::kUnitPath, &manager.timer));
  OpenWindow(store.get());
  FollowInFile({"111"});
  FollowedDialog* dialog = OpenDialog();
  ASSERT_TRUE(KeeperKnown());
  EXPECT_EQ(window->Automatic().WhoKeeps(), app::AutomaticChecks::Keeper::System);
  auto* box = dialog->findChild<QCheckBox*>("自动检查");
  auto* state = dialog->findChild<QLabel*>("自动检查状态");
  ASSERT_TRUE(WaitUntil([box] { return box->isEnabled(); }));
  EXPECT_FALSE(box->isChecked());
  // Before the box is ticked, the next-check cell says the checks are off.
  EXPECT_EQ(ModelCell(dialog, 0, FollowedModel::NextCheck), "未开启");

  // calls is cleared so only the calls made by this click are compared.
  manager.calls.clear();
  box->click();
  // The expected text comes from the formatter the program uses, converted from GBK, so the test
  // holds no formatted time of its own.
  const std::string next = GbkToUtf8(CheckTimeText(1797170400));
  ASSERT_TRUE(WaitUntil([&] { return ModelCell(dialog, 0, FollowedModel::NextCheck) == next; }));
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(state->text().toStdString(), "下次检查：" + next + "（系统定时器，窗口关闭后也会检查）");
  // The first three calls must be enable, reload and start in that order; later calls are not
  // compared.
  ASSERT_GE(manager.calls.size(), 3);
  EXPECT_EQ(manager.calls.mid(0, 3), (QStringList{"EnableUnitFiles vidlark-check.timer false true", "Reload",
                                                  "StartUnit vidlark-check.timer replace"}));

  manager.calls.clear();
  box->click();
  ASSERT_TRUE(WaitUntil([&] { return ModelCell(dialog, 0, FollowedModel::NextCheck) == "未开启"; }));
  EXPECT_FALSE(box->isChecked());
  // Switching off runs in reverse: stop, disable, then reload.
  EXPECT_EQ(manager.calls.mid(0, 3), (QStringList{"StopUnit vidlark-check.timer replace",
                                                  "DisableUnitFiles vidlark-check.timer false", "Reload"}));

  // A refusal is said, and the box shows what the manager has.
  manager.refuse = "EnableUnitFiles";
  // With EnableUnitFiles refused, the click ends with the manager's error in the status label and
  // the box unticked again.
  box->click();
  ASSERT_TRUE(WaitUntil([&] { return state->text().startsWith(QString::fromUtf8("无法更改系统定时器：")); }));
  ASSERT_TRUE(WaitUntil([box] { return box->isEnabled(); }));
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(state->text().toStdString(), "无法更改系统定时器：Access denied");
}

// No manager is on the bus, so the window keeps the checks and reports through the desktop
// notifications service.
TEST_F(FollowedWindowTest, WithoutAManagerTheWindowChecksOnItsOwnTimerAndTellsTheDesktop) {
  NotificationService notifications;
  BusService notifying("org.freedesktop.Notifications", "/org/freedesktop/Notifications", &notifications);
  service.SetVideos({Video(1), Video(2)});
  FollowInFile({"111"});
  // On since long ago, and the last check more than six hours past: one is due at once.
  store->setValue("automaticChecks/inWindow", true);
  // Worked: 7 × 3600 = 25200 seconds ago is more than the six hours between checks, so one runs as
  // soon as the window opens.
  store->setValue("automaticChecks/lastInWindow", QDateTime::currentSecsSinceEpoch() - 7 * 3600);
  store->sync();
  OpenWindow(store.get());
  ASSERT_TRUE(WaitUntil([&] { return !notifications.notices.empty(); }));
  // One user, 2 new, 0 failed and 0 gone from the profile.
  EXPECT_EQ(notifications.notices.front().body.toStdString(), "1 位用户：新增 2 个，失败 0 个，已从主页消失 0 个");
  EXPECT_TRUE(Messages().empty()) << "an automatic check opens no box";
  // An automatic check fills the main list as a download job does.
  EXPECT_EQ(Rows(), 2) << "its rows are in the list";
  EXPECT_EQ(Caption(), "开始下载");
  EXPECT_EQ(FileNames(SaveFolder() / "111").size(), 2u);

  FollowedDialog* dialog = OpenDialog();
  ASSERT_TRUE(KeeperKnown());
  auto* box = dialog->findChild<QCheckBox*>("自动检查");
  auto* state = dialog->findChild<QLabel*>("自动检查状态");
  EXPECT_TRUE(box->isChecked());
  const std::optional<std::int64_t> next = window->Automatic().NextRun();
  ASSERT_TRUE(next);
  // The check just ran, so the next is due 6 × 3600 = 21600 seconds from now; the 60 seconds of
  // slack cover the time between that check and this line.
  EXPECT_NEAR(static_cast<double>(*next), static_cast<double>(QDateTime::currentSecsSinceEpoch() + 6 * 3600), 60);
  EXPECT_TRUE(state->text().endsWith(QString::fromUtf8("没有可用的系统定时器：仅在本窗口打开时检查")))
      << state->text().toStdString();

  // Nothing new: the next check tells nobody.
  notifications.notices.clear();
  // Running again finds both videos already saved, so the check ends with nothing new and no
  // notice is sent, even after a quiet period.
  ASSERT_TRUE(window->CheckFollowed({"111"}, true));
  ASSERT_TRUE(WaitUntil([this] { return !window->Busy(); }));
  PumpThroughQuietPeriod();
  EXPECT_TRUE(notifications.notices.empty());

  // Unticking writes false to the shared file, as the fresh read shows.
  box->click();
  EXPECT_FALSE(box->isChecked());
  QSettings reread(store->fileName(), QSettings::IniFormat);
  EXPECT_EQ(reread.value("automaticChecks/inWindow").toString(), "false");
}

}  // namespace
}  // namespace vidlark::testing

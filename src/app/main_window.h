// The program's only window: the job's settings (user ID, earliest publish
// date), the list of videos the job fills, and the one button that starts,
// pauses and resumes it. The job's state is a value here; the button's
// caption is drawn from it.
#pragma once

#include <QPointer>
#include <QTime>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <thread>

#include "app/check_sequence.h"
#include "app/job_threads.h"
#include "app/list_feed.h"
#include "app/list_menu.h"
#include "app/progress_mailbox.h"
#include "app/user_id_history.h"
#include "app/video_list_model.h"
#include "job/archive_verify.h"
#include "job/download_worker.h"
#include "settings/app_settings.h"

class QCheckBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMessageBox;
class QPushButton;
class QSettings;
class QStringListModel;
class QTableView;
class QTimer;
class QToolButton;

namespace vidlark::app {

class AutomaticChecks;
class FollowedDialog;
class WindowBridge;

struct WindowSettings {
  Text serviceUrl;
  // The folder in which "视频保存" lies: the program's own when it can be
  // written, else the user's Videos folder.
  std::filesystem::path runDirectory;
  // Where the window keeps its settings and what it remembers between runs
  // (the user IDs that started a job); none: they last as long as the window.
  QSettings* store = nullptr;
};

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kOuterWidth = 729;
  static constexpr int kOuterHeight = 549;

  explicit MainWindow(const WindowSettings& settings);
  ~MainWindow() override;

  // The clicked event of 按钮_开始采集.
  void OnStartButtonClicked();

  // 编辑框1, read when a job starts.
  Text UserIdText() const;
  // 选择框1 and 日期框1 as the job reads them, kept current as they change.
  const DateFilter& Filter() const { return dateFilter_; }
  // 日期框1: the chosen day, with the time of day the box was made with.
  DateTime DateFilterValue() const;
  // The newest job has ended: the window is idle again.
  void JobEnded();
  VideoListModel& List() { return model_; }
  // Scrolls the list to its newest row; the paint follows with the next frame.
  void FollowNewestRow();
  // A job put something into the feed while it was empty: it is applied with
  // the next frame.
  void FeedArrived();
  // Rows the newest job has listed: shown, or on their way to the list. For tests.
  std::size_t RowsListed() const;
  // A message box with no owner and one OK button; `closed` runs when it goes.
  // When the window is not the active one, the desktop is told as well. With
  // the job's `summary` it warns when videos failed, and below the message
  // come the failures, why the job ended early, the counts and the folder.
  // `details`, when there are some, under the box's 显示详细信息.
  void OpenMessage(const Text& title, const Text& text, const std::optional<JobSummary>& summary,
                   std::function<void()> closed, const QString& details = {});

  // 查看存档: the catalogue of the archive of the ID in 编辑框1 (from the
  // list's context menu), read without a request; says why when it is no ID.
  void OpenCatalogue();
  // The catalogue of `userId`'s archive.
  void OpenCatalogueOf(const Text& userId);
  // 检查存档: the archive of the ID in 编辑框1 (from the list's context menu),
  // or of `userId`, checked against its files as a job of the window: a row
  // for each video that is not whole, pause and resume, and a message with
  // the counts that offers 修复 when something is missing or damaged.
  void OpenVerify();
  void VerifyArchiveOf(const Text& userId);
  // 修复: fetches again what the check found missing or damaged (`found`)
  // through the ordinary job; damaged files are set aside first.
  void RepairArchiveOf(const Text& userId, const std::vector<CheckedVideo>& found);

  // 关注 (the button beside the ID box): the followed profiles. Needs the
  // settings file, where the list is kept.
  void OpenFollowed();
  // Checks the followed profiles `userIds` one after another through the
  // window's job: each a quick check, or a whole pass when one is due. The
  // list, the progress and the button work as for one ID; each check is
  // recorded in the settings file; at the end one message with a line for
  // each profile, or for an `automatic` check, one desktop notice when
  // something changed. False, starting nothing, while a job runs.
  bool CheckFollowed(const std::vector<Text>& userIds, bool automatic);
  // The profile being checked and those waiting for their turn.
  std::optional<Text> CheckingNow() const;
  std::vector<Text> CheckWaiting() const;
  // Whether a job (or a check) runs or is paused.
  bool Busy() const { return state_ != JobState::Idle; }
  // The folder in which "视频保存" lies, as the next job would save.
  std::filesystem::path RunDirectoryNow() const;
  // Who keeps the automatic checks of the followed profiles.
  AutomaticChecks& Automatic() { return *automatic_; }
  // Says in a box that the desktop cannot open a path, while the window lives.
  SayCannotOpen CannotOpenHere();

  // Opens "设置…" (the button beside the date box, or Ctrl+,): only shown
  // while a job runs; what is changed applies from the next start.
  void OpenSettings();
  // The settings as they stand: those stored, or the window's own without a store.
  AppSettings CurrentSettings() const;
  // With the proxy's password from the keyring, asked once and then kept.
  AppSettings CurrentSettingsWithPassword();

  // The list's context menu for `row` (-1: below the rows), owned by the
  // caller. Its actions open, show and copy; none changes the job.
  QMenu* ListMenu(int row);
  // Workers alive, the newest first among them; for tests and the close.
  std::size_t WorkerCount() const { return jobs_.Count(); }
  // Whether the newest worker is held by the pause right now; for tests.
  bool NewestWorkerIsParked() const { return jobs_.NewestIsParked(); }
  // Whether the newest worker is parked and all it told the list is shown:
  // the list stays as it is until the job resumes. For tests.
  bool ParkedAndShown() const { return jobs_.NewestIsParked() && feed_->Empty(); }

 signals:
  // The window was closed and every worker has returned: the program may end.
  void closeCompleted();
  // A job started, or the newest ended: `Busy()` may have changed.
  void busyChanged();
  // A check of the followed profiles moved on, or recorded one: then
  // `checkedUserId` is the profile whose archive it changed.
  void followedChanged(const QString& checkedUserId);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // No job, a job running, or the newest one paused.
  enum class JobState { Idle, Running, Paused };
  static QString CaptionOf(JobState state);
  void SetState(JobState state);
  void BuildControls();
  // A completer on 编辑框1 with the IDs that started a job; Down shows them all.
  void OfferRecentUserIds();
  // The ID in 编辑框1 as a job takes it; when it is none, a box says so.
  std::optional<Text> TypedUserIdOrSay();
  // The list, the gone videos and the progress of the last job go.
  void ClearList();
  void PrepareSaveFolders(const std::filesystem::path& runDirectory, const Text& userId);
  // "视频保存在：" and the folder the next job saves in, as the list's tooltip.
  void ShowSaveFolderTip();
  void UpdateDateFilter();
  // The job of `userId` as the settings stand now; the proxy is set for it.
  JobSettings JobFor(const Text& userId);
  void StartWorker(JobSettings job, std::function<void(JobOutcome)> ended = {},
                   JobThreads::Work work = &DownloadWorker);
  void RepairJobEnded(JobOutcome outcome);
  // The next profile of the check, or its end.
  void CheckNextProfile();
  void CheckJobEnded(JobOutcome outcome);
  void FinishCheck();
  // The automatic checks' own timer says a check is due.
  void AutomaticCheckDue();
  QMessageBox* MakeMessage(const Text& title, const Text& text);
  // Shows `box`, which `closed` learns went; the desktop is told too when
  // the window is not the active one.
  void ShowMessage(QMessageBox* box, std::function<void()> closed);
  // Applies what the jobs put into the feed, in order: rows in one insertion
  // each run of them, status changes, the end, the final message once every
  // row before it is on screen.
  void DrainFeed();
  void CollectProgress();
  // The number column fits the widest number the list shows; false when it already did.
  bool FitNumberColumn();
  void ShowListMenu(const QPoint& position);
  void OpenSavedVideo(int row);
  // The columns share the list's width: no horizontal scrollbar, with or
  // without the vertical one.
  void FitColumnsToList();
  // The folder that "打开保存文件夹" opens: the last job's user folder, or
  // "视频保存" before the first job.
  std::filesystem::path SaveFolderToOpen() const;
  // Sizes the window so that its outer frame, as the window system reports
  // it, is 729 × 549, and centres that frame on the screen.
  void FitOuterFrame();

  const WindowSettings settings_;
  // "使用系统代理": the proxy the program chose at its start (the
  // environment's, else the desktop's), asked once rather than at every start.
  const ProxyChoice systemProxy_;
  VideoListModel model_;
  std::shared_ptr<ListFeed> feed_ = std::make_shared<ListFeed>();
  std::shared_ptr<ProgressMailbox> mailbox_ = std::make_shared<ProgressMailbox>();
  QTimer* progressTimer_ = nullptr;
  // Once a frame at most: the feed is applied, the list scrolled and painted.
  QTimer* frameTimer_ = nullptr;
  std::chrono::steady_clock::time_point nextFrame_;
  int numberColumnWidth_ = 0;

  QGroupBox* settingsBox_ = nullptr;       // 分组框1
  QLabel* userIdLabel_ = nullptr;          // 标签2
  QLineEdit* userIdEdit_ = nullptr;        // 编辑框1
  QToolButton* settingsButton_ = nullptr;  // "设置…"
  QPushButton* followButton_ = nullptr;    // "关注…"
  AppSettings appSettings_;                // without a store
  std::string keyringProxyUrl_;            // the last proxy URL with the keyring's password in it
  std::optional<UserIdHistory> userIdHistory_;
  QStringListModel* recentUserIds_ = nullptr;  // what the completer offers
  QCheckBox* dateCheck_ = nullptr;             // 选择框1
  QDateTimeEdit* dateBox_ = nullptr;           // 日期框1
  QTime dateBoxTime_;
  DateFilter dateFilter_;
  QPushButton* startButton_ = nullptr;  // 按钮_开始采集
  QGroupBox* listBox_ = nullptr;        // 分组框2
  QTableView* listView_ = nullptr;      // 超级列表框1

  JobState state_ = JobState::Idle;
  std::list<QMessageBox*> messages_;
  bool closing_ = false;
  std::filesystem::path lastUserFolder_;  // empty before the first job
  // The videos the newest job found gone, a line each, for its final message.
  QStringList goneVideos_;
  // Every job gets a number, which it puts on all it tells the list.
  std::uint64_t jobsStarted_ = 0;
  // The check of followed profiles under way, and the number of its current job.
  std::unique_ptr<CheckSequence> check_;
  std::uint64_t checkJob_ = 0;
  AutomaticChecks* automatic_ = nullptr;
  // The newest check of an archive, and what it found not whole.
  std::uint64_t verifyJob_ = 0;
  Text verifyUser_;
  std::vector<CheckedVideo> verifyFound_;
  // The repair under way: its job, and what it set aside and took from the job's end.
  struct RepairRun {
    Text userId;
    std::filesystem::path folder;
    std::vector<CheckedVideo> found;
    std::map<Text, std::filesystem::path> aside;
    Text text;
    std::optional<JobSummary> summary;
  };
  std::optional<RepairRun> repair_;
  std::uint64_t repairJob_ = 0;
  // 关注, while it is open: a window of its own, which goes with this one.
  QPointer<FollowedDialog> followed_;
  // Last: its workers are cancelled and joined before what they use goes.
  JobThreads jobs_;
};

}  // namespace vidlark::app

// The program's only window: the job's settings (user ID, earliest publish
// date), the list of videos the job fills, and the one button that starts,
// pauses and resumes it. It shows and forwards: the jobs, their kinds and
// their state belong to the JobController; the followed checks, the checks
// and repairs of archives, the settings of a job and the message boxes to
// objects of their own.
#pragma once

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/column_fit.h"
#include "app/followed_host.h"
#include "app/job_controller.h"
#include "app/job_starter.h"
#include "app/job_surface.h"
#include "app/message_boxes.h"
#include "app/window_controls.h"
#include "job/archive_verify.h"
#include "job/date_filter.h"

class QMenu;

namespace vidlark::app {

class ArchiveJobs;
class UserIdSuggestions;
class AutomaticChecks;
class FollowedChecks;
class FollowedDialog;

class MainWindow : public QWidget, public FollowedHost, public JobSurface {
  Q_OBJECT

 public:
  static constexpr int kOuterWidth = 729;
  static constexpr int kOuterHeight = 549;

  explicit MainWindow(const WindowSettings& settings);
  ~MainWindow() override;

  // The clicked event of 按钮_开始采集.
  void OnStartButtonClicked();
  Text UserIdText() const override;
  // 日期框1: the chosen day, with the time of day the box was made with.
  DateTime DateFilterValue() const;
  VideoListModel& List() { return jobs_->List(); }
  // Rows the newest job has listed: shown, or on their way. For tests.
  std::size_t RowsListed() const { return jobs_->RowsListed(); }

  // 查看存档 and 检查存档 (the list's context menu) for the ID in 编辑框1; says why when it is no ID.
  void OpenCatalogue();
  void OpenCatalogueOf(const Text& userId) override;
  void OpenVerify();
  void VerifyArchiveOf(const Text& userId);
  void RepairArchiveOf(const Text& userId, const std::vector<CheckedVideo>& found);

  // 关注 (the button beside the ID box). Needs the settings file.
  void OpenFollowed();
  bool CheckFollowed(const std::vector<Text>& userIds, bool automatic) override;
  std::optional<Text> CheckingNow() const override;
  std::vector<Text> CheckWaiting() const override;
  bool Busy() const override { return jobs_->Busy(); }
  std::filesystem::path RunDirectoryNow() const override { return starter_->RunDirectoryNow(); }
  AutomaticChecks& Automatic() { return *automatic_; }
  // Says in a box that the desktop cannot open a path, while the window lives.
  SayCannotOpen CannotOpenHere() override;
  QIcon ProgramIcon() const override { return windowIcon(); }

  // Opens "设置…" (the button beside the date box, or Ctrl+,): only shown
  // while a job runs; what is changed applies from the next start.
  void OpenSettings();
  AppSettings CurrentSettings() const { return starter_->Current(); }

  // The list's context menu for `row` (-1: below the rows), owned by the caller.
  QMenu* ListMenu(int row);
  // Workers alive; whether the newest is parked (and all it told is shown). For tests and the close.
  std::size_t WorkerCount() const { return jobs_->WorkerCount(); }
  bool NewestWorkerIsParked() const { return jobs_->NewestWorkerIsParked(); }
  bool ParkedAndShown() const { return jobs_->ParkedAndShown(); }

  void ShowListTitle(const QString& title) override;
  void ShowWorkingFolder(const std::filesystem::path& userFolder) override;

 signals:
  // The window was closed and every worker has returned: the program may end.
  void closeCompleted();
  // A job started, or the newest ended: `Busy()` may have changed.
  void busyChanged();
  // A check of the followed profiles moved on, or recorded `checkedUserId`.
  void followedChanged(const QString& checkedUserId);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Connect();
  // The ID in 编辑框1 as a job takes it; when it is none, a box says so.
  std::optional<Text> TypedUserIdOrSay();
  // "视频保存在：" and the folder the next job saves in, as the list's tooltip.
  void ShowSaveFolderTip();
  void UpdateDateFilter();
  void ShowState();
  void ShowListMenu(const QPoint& position);
  void OpenSavedVideo(int row);
  // The folder that "打开保存文件夹" opens: the last job's user folder, or "视频保存" before the first job.
  std::filesystem::path SaveFolderToOpen() const;
  // Sizes the window so that its outer frame, as the window system reports
  // it, is 729 × 549, and centres that frame on the screen.
  void FitOuterFrame();

  const WindowSettings settings_;
  // Owned by the window (its children), made before the controls.
  JobController* jobs_ = nullptr;
  JobStarter* starter_ = nullptr;
  MessageBoxes boxes_{*this};
  WindowControls controls_;
  std::optional<ColumnFit> columns_;
  DateFilter dateFilter_;
  UserIdSuggestions* suggestions_ = nullptr;  // with a settings file only
  std::filesystem::path lastUserFolder_;      // empty before the first job
  AutomaticChecks* automatic_ = nullptr;
  FollowedChecks* followedChecks_ = nullptr;
  ArchiveJobs* archiveJobs_ = nullptr;
  // 关注, while it is open: a window of its own, which goes with this one.
  QPointer<FollowedDialog> followed_;
};

}  // namespace vidlark::app

#include "app/followed_checks.h"

#include <QDateTime>
#include <QMessageBox>
#include <QSettings>
#include <algorithm>

#include "app/automatic_checks.h"
#include "app/desktop_notification.h"
#include "app/job_controller.h"
#include "app/job_starter.h"
#include "app/job_surface.h"
#include "app/message_boxes.h"
#include "job/job_texts.h"
#include "job/save_folders.h"
#include "settings/followed_check.h"
#include "util/code_page.h"
#include "util/qt_text.h"

namespace vidlark::app {

// A profile's job tells the check, which says it all in one message at its end.
class FollowedChecks::Route : public JobRoute {
 public:
  explicit Route(CheckSequence& check) : check_(check) {}
  void Gone(const QString& line) override { check_.NoteGone(line); }
  void Message(const ListEvent& event) override {
    check_.NoteMessage(event.text, event.summary);
    event.closed->Close();
  }
  bool EndFreesWindow() const override { return false; }

 private:
  CheckSequence& check_;
};

FollowedChecks::FollowedChecks(JobController& controller, JobStarter& starter, MessageBoxes& boxes, JobSurface& surface,
                               QSettings* store, AutomaticChecks& automatic, QObject* parent)
    : QObject(parent),
      controller_(controller),
      starter_(starter),
      boxes_(boxes),
      surface_(surface),
      store_(store),
      automatic_(automatic) {
  connect(&automatic_, &AutomaticChecks::due, this, &FollowedChecks::Due);
}

bool FollowedChecks::Check(const std::vector<Text>& userIds, bool automatic) {
  if (controller_.Busy() || store_ == nullptr || controller_.Closing()) return false;
  // The list as the file has it now: labels, and only those still followed.
  store_->sync();
  std::vector<FollowedProfile> profiles;
  for (FollowedProfile& profile : ReadFollowed(*store_)) {
    if (std::find(userIds.begin(), userIds.end(), profile.userId) != userIds.end()) {
      profiles.push_back(std::move(profile));
    }
  }
  if (profiles.empty()) return false;
  check_ = std::make_unique<CheckSequence>(std::move(profiles), automatic);
  controller_.SetState(JobState::Running);
  Next();
  return true;
}

std::optional<Text> FollowedChecks::CheckingNow() const {
  if (!check_ || !check_->Current()) return std::nullopt;
  return check_->Current()->userId;
}

std::vector<Text> FollowedChecks::Waiting() const { return check_ ? check_->Waiting() : std::vector<Text>(); }

void FollowedChecks::Next() {
  std::optional<FollowedProfile> next = check_->Next();
  if (!next) return Finish();
  const Text userId = next->userId;
  surface_.ShowListTitle(
      QString::fromUtf8("视频列表 — 检查关注 %1：用户ID %2").arg(check_->Position(), ToQString(userId)));
  emit followedChanged(QString());
  starter_.Prepare(
      userId,
      [this, userId](JobSettings job) {
        if (!check_) return;
        // A quick check, or a whole pass (which notices deleted videos) when one is due.
        const std::filesystem::path userFolder = UserFolder(job.runDirectory, userId);
        job.stopAtSaved = CheckStopAtSaved(userFolder, false, QDateTime::currentSecsSinceEpoch());
        surface_.ShowWorkingFolder(userFolder);
        controller_.ClearList();
        CreateSaveFolders(job.runDirectory, userId);
        controller_.Start(std::move(job), std::make_shared<Route>(*check_),
                          [this](JobOutcome outcome) { ProfileEnded(outcome); });
      },
      [this](const QString& reason) {
        if (!check_) return;
        // No job could start for the profile: its check failed, and says why.
        check_->NoteMessage(ToText(reason), std::nullopt);
        ProfileEnded(JobOutcome::Failed);
      });
}

void FollowedChecks::ProfileEnded(JobOutcome outcome) {
  if (!check_) return;
  // A window that closes cancels the check; what was not checked is not recorded.
  if (outcome == JobOutcome::Cancelled || controller_.Closing()) {
    check_.reset();
    surface_.ShowListTitle(QString::fromUtf8("视频列表"));
    return;
  }
  const CheckEnd end = check_->Ended(outcome);
  // A file that cannot be read is not written over: the check is then not recorded, and the message says so.
  const Text checked = check_->Current()->userId;
  if (SettingsWritten recorded = RecordCheck(*store_, checked, CheckOf(end, QDateTime::currentSecsSinceEpoch()));
      !recorded.ok) {
    check_->NotRecorded(recorded.reason);
  }
  emit followedChanged(ToQString(checked));
  Next();
}

void FollowedChecks::Finish() {
  std::unique_ptr<CheckSequence> check = std::move(check_);
  surface_.ShowListTitle(QString::fromUtf8("视频列表"));
  controller_.SetState(JobState::Idle);
  emit followedChanged(QString());
  if (check->Automatic()) {
    automatic_.Checked(QDateTime::currentSecsSinceEpoch());
    // One notice for the whole check, and none when nothing changed.
    if (Text notice = CheckNotice(check->Ends()); !notice.empty()) {
      NotifyDesktop(ToQString(Texts().messageTitle), ToQString(notice), QIcon(":/vidlark/icons/64.png"));
    }
    return;
  }
  QMessageBox* box =
      boxes_.Make(Texts().messageTitle, Local("检查完成：") + std::to_string(check->Ends().size()) + Local(" 位用户"));
  if (check->SomethingFailed()) box->setIcon(QMessageBox::Warning);
  box->setInformativeText(check->Lines());
  if (!check->GoneLines().isEmpty()) {
    box->setDetailedText(QString::fromUtf8("已从主页消失（文件仍在）：\n") + check->GoneLines().join('\n'));
  }
  boxes_.Show(box);
}

void FollowedChecks::Due() {
  if (store_ == nullptr) return;
  store_->sync();
  const std::vector<Text> userIds = FollowedIds(*store_);
  if (userIds.empty()) {
    automatic_.Checked(QDateTime::currentSecsSinceEpoch());  // nothing to check: the next in six hours
  } else if (!Check(userIds, true)) {
    automatic_.Postpone();  // the user's own job first
  }
}

}  // namespace vidlark::app

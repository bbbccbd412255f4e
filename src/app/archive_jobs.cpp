/*
 * Runs the window's archive check and repair as jobs of the job controller. Verify starts
 * VerifyWorker with a VerifyRoute that collects each listed missing or damaged video and, at the
 * job's message, shows a box whose 修复 button calls Repair with that list. Repair has the starter
 * prepare the settings, then runs the ordinary DownloadWorker inside RepairArchive. A RepairRoute
 * keeps the job's final message for the worker and its summary for the window, and the end
 * callback builds the counts message from the repair's result. Both return without starting while
 * the window is closing, and neither starts while a job is busy.
 */
#include "app/archive_jobs.h"

#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <mutex>

#include "app/job_controller.h"
#include "app/job_starter.h"
#include "app/job_surface.h"
#include "app/message_boxes.h"
#include "job/archive_repair.h"
#include "job/job_texts.h"
#include "job/save_folders.h"
#include "util/code_page.h"
#include "util/file_path.h"
#include "util/qt_text.h"

namespace vidlark::app {

// What the check found not whole, kept for its 修复; its message with the counts.
class ArchiveJobs::VerifyRoute : public JobRoute {
 public:
  VerifyRoute(ArchiveJobs& jobs, Text userId, std::filesystem::path folder)
      : jobs_(jobs), userId_(std::move(userId)), folder_(std::move(folder)) {}

  void Listed(const VideoRecord& video) override {
    // Rows in any other status are ignored, so found_ holds only what the check could not find
    // whole; the file's name comes from the row's path.
    if (video.status != VideoStatus::Missing && video.status != VideoStatus::Damaged) return;
    CheckedVideo found;
    found.video.id = video.id;
    found.video.file = FileNameUtf8(video.path);
    found.state = video.status == VideoStatus::Missing ? CheckedVideo::State::Missing : CheckedVideo::State::Damaged;
    found_.push_back(std::move(found));
  }

  void Message(const ListEvent& event) override {
    QMessageBox* box = jobs_.boxes_.Make(event.title, event.text);
    box->setInformativeText(QString::fromUtf8("文件夹：") + PathToQString(folder_));
    // With nothing found, the box shows only the counts and the folder, and offers no 修复.
    if (!found_.empty()) {
      box->setIcon(QMessageBox::Warning);
      QPushButton* repair = box->addButton(QString::fromUtf8("修复"), QMessageBox::AcceptRole);
      repair->setToolTip(QString::fromUtf8("重新下载缺失和损坏的视频；损坏的文件先改名为 .damaged"));
      ArchiveJobs* jobs = &jobs_;
      // The lambda captures copies of the user id and the found list, and the connection's context
      // is the ArchiveJobs object.
      QObject::connect(repair, &QPushButton::clicked, jobs, [jobs, userId = userId_, found = found_] {
        // Once the check's worker has let the folder go.
        QTimer::singleShot(0, jobs, [jobs, userId, found] { jobs->Repair(userId, found); });
      });
    }
    // The event's closed handle is closed only when the user closes the box.
    jobs_.boxes_.Show(box, [closed = event.closed] { closed->Close(); });
  }

 private:
  ArchiveJobs& jobs_;
  const Text userId_;
  const std::filesystem::path folder_;
  std::vector<CheckedVideo> found_;
};

// The ordinary job's final message is the repair's to say, with what it
// repaired: kept (for the worker, which settles the repair) and closed at once.
class ArchiveJobs::RepairRoute : public JobRoute {
 public:
  // text_ is read from the worker's thread through JobMessage, so it is written under the mutex.
  // summary_ is read only on the window's thread and takes no lock.
  void Message(const ListEvent& event) override {
    {
      std::lock_guard lock(mutex_);
      text_ = event.text;
    }
    summary_ = event.summary;
    event.closed->Close();
  }
  // The worker's thread, after the job has returned.
  Text JobMessage() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  const std::optional<JobSummary>& Summary() const { return summary_; }

 private:
  mutable std::mutex mutex_;
  Text text_;
  std::optional<JobSummary> summary_;  // the window's thread only
};

ArchiveJobs::ArchiveJobs(JobController& controller, JobStarter& starter, MessageBoxes& boxes, JobSurface& surface,
                         QObject* parent)
    : QObject(parent), controller_(controller), starter_(starter), boxes_(boxes), surface_(surface) {}

// The folder is worked out from the run directory as it is now. The list is cleared and the title
// is set before the job starts, and the end callback puts the plain title back whatever the
// outcome.
void ArchiveJobs::Verify(const Text& userId) {
  if (controller_.Closing()) return;
  if (controller_.Busy()) {
    boxes_.Open(Texts().messageTitle, Local("正在下载：请等它结束后再检查存档"));
    return;
  }
  JobSettings job;
  job.userId = userId;
  job.runDirectory = starter_.RunDirectoryNow();
  const std::filesystem::path folder = UserFolder(job.runDirectory, userId);
  controller_.ClearList();
  surface_.ShowWorkingFolder(folder);
  surface_.ShowListTitle(QString::fromUtf8("视频列表 — 检查存档：用户ID %1").arg(ToQString(userId)));
  controller_.SetState(JobState::Running);
  controller_.Start(
      std::move(job), std::make_shared<VerifyRoute>(*this, userId, folder),
      [this](JobOutcome) { surface_.ShowListTitle(QString::fromUtf8("视频列表")); }, &VerifyWorker);
}

void ArchiveJobs::Repair(const Text& userId, const std::vector<CheckedVideo>& found) {
  // Returns without a word when busy or closing. Otherwise the window is marked Running before the
  // starter prepares the settings. The failure callback puts the state back to Idle, restores the
  // title, and shows the reason.
  if (controller_.Busy() || controller_.Closing()) return;
  controller_.SetState(JobState::Running);
  surface_.ShowListTitle(QString::fromUtf8("视频列表 — 修复存档：用户ID %1").arg(ToQString(userId)));
  starter_.Prepare(
      userId,
      [this, userId, found](JobSettings job) {
        job.stopAtSaved = 0;  // the whole profile: the videos to fetch may be its oldest
        const std::filesystem::path folder = UserFolder(job.runDirectory, userId);
        surface_.ShowWorkingFolder(folder);
        controller_.ClearList();
        // The save folders are made before the job starts.
        CreateSaveFolders(job.runDirectory, userId);
        auto route = std::make_shared<RepairRoute>();
        auto result = std::make_shared<RepairResult>();
        // RepairArchive is given a function that runs DownloadWorker and returns its outcome
        // together with the message RepairRoute kept. The outcomes land in result, which is shared
        // with the end callback.
        auto work = [folder, found, route, result](JobWindow& window, const JobSettings& settings) {
          *result = RepairArchive(folder, found, [&] {
            const JobOutcome outcome = DownloadWorker(window, settings);
            return RepairJobEnd{outcome, route->JobMessage()};
          });
          return result->outcome;
        };
        controller_.Start(
            std::move(job), route,
            [this, route, result](JobOutcome outcome) {
              surface_.ShowListTitle(QString::fromUtf8("视频列表"));
              // A folder in use ran no job, which would have freed the window.
              controller_.SetState(JobState::Idle);
              // A cancelled repair, or one that ends while the window closes, shows no message.
              if (outcome == JobOutcome::Cancelled || controller_.Closing()) return;
              int repaired = 0;
              QStringList lines;
              for (const RepairOutcome& settled : result->outcomes) {
                if (settled.repaired) {
                  ++repaired;
                } else {
                  lines.append(ToQString(RepairOutcomeText(settled)));
                }
              }
              if (result->inUse) lines.append(ToQString(Texts().folderInUse));
              // For example, five settled videos of which three were repaired give 已修复 3 个，无法修复 2
              // 个, and each of the two unrepaired ones adds a line to the informative text.
              const int notRepaired = static_cast<int>(result->outcomes.size()) - repaired;
              if (route->Summary()) lines.append(ToQString(EndDetailsText(*route->Summary())));
              QMessageBox* box = boxes_.Make(Texts().messageTitle,
                                             Local("修复完成：已修复 ") + std::to_string(repaired) +
                                                 Local(" 个，无法修复 ") + std::to_string(notRepaired) + Local(" 个"));
              // The warning icon appears when anything is left unrepaired or the folder was in
              // use.
              if (notRepaired > 0 || result->inUse) box->setIcon(QMessageBox::Warning);
              box->setInformativeText(lines.join('\n'));
              boxes_.Show(box);
            },
            std::move(work));
      },
      [this](const QString& reason) {
        controller_.SetState(JobState::Idle);
        surface_.ShowListTitle(QString::fromUtf8("视频列表"));
        boxes_.Open(Texts().messageTitle, ToText(reason));
      });
}

}  // namespace vidlark::app

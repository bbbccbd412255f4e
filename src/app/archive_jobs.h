// 检查存档 and 修复 in the window: the check of an archive against its files
// as a job of the window (a row for each video that is not whole, pause and
// resume, and a message with the counts that offers 修复), and the repair,
// which runs the repair flow vidlark-cli --repair runs, around the ordinary
// job for the whole profile (never stopped by the date box).
#pragma once

#include <QObject>
#include <vector>

#include "job/archive_verify.h"
#include "util/text.h"

namespace vidlark::app {

class JobController;
class JobStarter;
class JobSurface;
class MessageBoxes;

class ArchiveJobs : public QObject {
  Q_OBJECT

 public:
  ArchiveJobs(JobController& controller, JobStarter& starter, MessageBoxes& boxes, JobSurface& surface,
              QObject* parent);

  // Checks the archive of `userId`; says so when a job runs.
  void Verify(const Text& userId);
  // Fetches again what a check found missing or damaged (`found`).
  void Repair(const Text& userId, const std::vector<CheckedVideo>& found);

 private:
  class VerifyRoute;
  class RepairRoute;

  JobController& controller_;
  JobStarter& starter_;
  MessageBoxes& boxes_;
  JobSurface& surface_;
};

}  // namespace vidlark::app

// Checks of followed profiles in the window: the profiles one after another
// through the window's job, each a quick check or a whole pass when one is
// due (never stopped by the date box), each recorded in the settings file; at
// the end one message with a line a profile, or for an automatic check one
// desktop notice when something changed.
#pragma once

#include <QObject>
#include <memory>
#include <optional>
#include <vector>

#include "app/check_sequence.h"
#include "util/text.h"

class QSettings;

namespace vidlark::app {

class AutomaticChecks;
class JobController;
class JobStarter;
class JobSurface;
class MessageBoxes;

class FollowedChecks : public QObject {
  Q_OBJECT

 public:
  FollowedChecks(JobController& controller, JobStarter& starter, MessageBoxes& boxes, JobSurface& surface,
                 QSettings* store, AutomaticChecks& automatic, QObject* parent);

  // Starts checking the followed profiles `userIds` (those still followed);
  // false, starting nothing, while a job runs or when none is followed.
  bool Check(const std::vector<Text>& userIds, bool automatic);
  // The profile being checked and those waiting for their turn.
  std::optional<Text> CheckingNow() const;
  std::vector<Text> Waiting() const;

 signals:
  // The check moved on, or recorded one: then `checkedUserId` is the profile whose archive it changed.
  void followedChanged(const QString& checkedUserId);

 private:
  class Route;
  void Next();
  void ProfileEnded(JobOutcome outcome);
  void Finish();
  // The automatic checks' own timer says a check is due.
  void Due();

  JobController& controller_;
  JobStarter& starter_;
  MessageBoxes& boxes_;
  JobSurface& surface_;
  QSettings* store_;
  AutomaticChecks& automatic_;
  std::unique_ptr<CheckSequence> check_;
};

}  // namespace vidlark::app

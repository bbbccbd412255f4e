// A check of followed profiles in the window: the profiles it runs one after
// another through the window's job, and how each ended, for the one message
// (or the one notice) at its end. The window's thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "settings/followed_check.h"
#include "settings/followed_profiles.h"

namespace vidlark::app {

class CheckSequence {
 public:
  // `automatic`: started by the window's own timer, not by the user.
  CheckSequence(std::vector<FollowedProfile> profiles, bool automatic);

  bool Automatic() const { return automatic_; }
  // The next profile, which becomes the current one; none once all were checked.
  std::optional<FollowedProfile> Next();
  // The profile being checked, if any.
  const std::optional<FollowedProfile>& Current() const { return current_; }
  // Those still to come, in order.
  std::vector<Text> Waiting() const;
  // Which check it is and of how many: "2/3".
  QString Position() const;

  // The current job's final message and a video it found gone.
  void NoteMessage(const Text& text, const std::optional<JobSummary>& summary);
  void NoteGone(const QString& line);
  // The current job ended: what its check records.
  CheckEnd Ended(JobOutcome outcome);

  // The current check's record could not be written to the settings file, and why.
  void NotRecorded(const QString& reason);

  const std::vector<CheckEnd>& Ends() const { return ends_; }
  // One line for each profile checked: "<ID> <label>：新增 2 个，失败 0 个，已从主页消失 1 个".
  QString Lines() const;
  // Whether a check failed, or a video in one, or a record was not written.
  bool SomethingFailed() const;
  // The gone videos, each with its profile's ID, a line each.
  const QStringList& GoneLines() const { return gone_; }

 private:
  const bool automatic_;
  std::deque<FollowedProfile> waiting_;
  std::optional<FollowedProfile> current_;
  CheckEnd currentEnd_;
  std::size_t total_ = 0;
  std::vector<FollowedProfile> checked_;
  std::vector<CheckEnd> ends_;
  QStringList gone_;
  QStringList notRecorded_;
};

}  // namespace vidlark::app

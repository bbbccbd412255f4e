/*
 * Runs a followed-profile check as a queue. Next moves the front of the waiting list into the
 * current slot and starts an empty record, the Note methods fill that record while the job runs,
 * and Ended files the profile and its record side by side in checked_ and ends_. Lines pairs those
 * two lists by index, so Ended must be called once after each Next that returned a profile.
 */
#include "app/check_sequence.h"

#include "util/qt_text.h"

namespace vidlark::app {

CheckSequence::CheckSequence(std::vector<FollowedProfile> profiles, bool automatic)
    : automatic_(automatic), waiting_(profiles.begin(), profiles.end()), total_(profiles.size()) {}

std::optional<FollowedProfile> CheckSequence::Next() {
  current_.reset();
  if (waiting_.empty()) return std::nullopt;
  current_ = std::move(waiting_.front());
  waiting_.pop_front();
  // A fresh record, so that no message, summary or gone count carries over from the previous
  // profile.
  currentEnd_ = CheckEnd{};
  return current_;
}

std::vector<Text> CheckSequence::Waiting() const {
  std::vector<Text> ids;
  for (const FollowedProfile& profile : waiting_) ids.push_back(profile.userId);
  return ids;
}

QString CheckSequence::Position() const {
  // Checked plus the current one: with one profile ended and the second running, out of three,
  // this gives 2/3.
  return QString("%1/%2").arg(checked_.size() + (current_ ? 1 : 0)).arg(total_);
}

void CheckSequence::NoteMessage(const Text& text, const std::optional<JobSummary>& summary) {
  currentEnd_.message = text;
  currentEnd_.summary = summary;
}

void CheckSequence::NoteGone(const QString& line) {
  ++currentEnd_.newlyGone;
  if (current_) gone_.append(ToQString(current_->userId) + "  " + line);
}

CheckEnd CheckSequence::Ended(JobOutcome outcome) {
  currentEnd_.outcome = outcome;
  if (current_) checked_.push_back(*current_);
  ends_.push_back(currentEnd_);
  return currentEnd_;
}

QString CheckSequence::Lines() const {
  QStringList lines;
  for (std::size_t i = 0; i < ends_.size(); ++i) {
    QString name = ToQString(checked_[i].userId);
    if (!checked_[i].label.isEmpty()) name += " " + checked_[i].label;
    lines.append(name + QString::fromUtf8("：") + ToQString(CheckOutcomeText(CheckOf(ends_[i], 0))));
  }
  lines.append(notRecorded_);
  return lines.join('\n');
}

void CheckSequence::NotRecorded(const QString& reason) {
  // Called while a profile is current, that is between Ended and the next Next.
  notRecorded_.append(QString::fromUtf8("%1 的检查结果未能记录：%2").arg(ToQString(current_->userId), reason));
}

bool CheckSequence::SomethingFailed() const {
  if (!notRecorded_.isEmpty()) return true;
  for (const CheckEnd& end : ends_) {
    // A job that did not finish, or one that finished with any failed video, counts as a failure.
    if (end.outcome != JobOutcome::Finished || (end.summary && end.summary->failed > 0)) return true;
  }
  return false;
}

}  // namespace vidlark::app

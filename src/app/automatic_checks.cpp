#include "app/automatic_checks.h"

#include <QDateTime>
#include <QSettings>
#include <QTimer>
#include <algorithm>

#include "app/systemd_user_timer.h"
#include "settings/settings_file.h"

namespace vidlark::app {
namespace {

constexpr const char* kWindowEnabled = "automaticChecks/inWindow";
constexpr const char* kWindowLastCheck = "automaticChecks/lastInWindow";
// The window's timer looks again at least this often, so that a clock put
// forward or a machine woken from sleep is noticed.
constexpr std::int64_t kLongestSleepSeconds = 3600;

std::int64_t Now() { return QDateTime::currentSecsSinceEpoch(); }

}  // namespace

AutomaticChecks::AutomaticChecks(QSettings* store, bool systemMayKeep, QObject* parent)
    : QObject(parent), store_(store), systemMayKeep_(systemMayKeep), system_(new SystemdUserTimer(kTimerUnit, this)) {
  windowTimer_ = new QTimer(this);
  windowTimer_->setSingleShot(true);
  connect(windowTimer_, &QTimer::timeout, this, [this] {
    if (keeper_ != Keeper::Window || !enabled_) return;
    if (Now() - LastWindowCheck() >= kEverySeconds) {
      emit due();
    } else {
      ArmWindowTimer();
    }
  });
  connect(system_, &SystemdUserTimer::answered, this, [this](bool enabled, std::int64_t nextRun) {
    keeper_ = Keeper::System;
    enabled_ = enabled;
    systemNextRun_ = nextRun;
    windowTimer_->stop();
    // A timer just started may not have worked out its next run yet.
    if (enabled && nextRun == 0 && askedAgain_ < 3) {
      ++askedAgain_;
      QTimer::singleShot(500, this, [this] { system_->Ask(); });
    }
    emit changed();
  });
  connect(system_, &SystemdUserTimer::unavailable, this, &AutomaticChecks::UseWindowTimer);
  connect(system_, &SystemdUserTimer::failed, this, [this](const QString& error) {
    error_ = error;
    emit changed();
  });
  if (systemMayKeep_) {
    system_->Ask();
  } else {
    // Later, as an answer from the system would come: the window is made first.
    QTimer::singleShot(0, this, &AutomaticChecks::UseWindowTimer);
  }
}

std::optional<std::int64_t> AutomaticChecks::NextRun() const {
  if (!enabled_) return std::nullopt;
  if (keeper_ == Keeper::System) return systemNextRun_ > 0 ? std::optional(systemNextRun_) : std::nullopt;
  // Due now when the last check is longer ago (or never was, as far as can be trusted).
  if (keeper_ == Keeper::Window) return std::max(LastWindowCheck() + kEverySeconds, Now());
  return std::nullopt;
}

void AutomaticChecks::SetEnabled(bool on) {
  error_.clear();
  switch (keeper_) {
    case Keeper::Asking: return;  // the box is not offered until it is known who keeps them
    case Keeper::System:
      askedAgain_ = 0;
      system_->SetEnabled(on);
      return;
    case Keeper::Window: break;
  }
  enabled_ = on;
  windowEnabled_ = on;
  if (store_ != nullptr && store_->status() == QSettings::NoError) {
    store_->setValue(kWindowEnabled, on);
    SyncSettings(*store_);
  }
  // Six hours from now, as the system's timer would start.
  if (on) Checked(Now());
  ArmWindowTimer();
  emit changed();
}

void AutomaticChecks::Refresh() {
  if (!systemMayKeep_) return;
  // A manager may have come (or gone) since it was last asked.
  askedAgain_ = 0;
  system_->Ask();
}

void AutomaticChecks::Checked(std::int64_t at) {
  lastWindowCheck_ = at;
  if (store_ != nullptr && store_->status() == QSettings::NoError) {
    store_->setValue(kWindowLastCheck, static_cast<qlonglong>(at));
    SyncSettings(*store_);
  }
  ArmWindowTimer();
  emit changed();
}

void AutomaticChecks::Postpone() {
  if (keeper_ == Keeper::Window && enabled_) windowTimer_->start(std::chrono::minutes(1));
}

void AutomaticChecks::UseWindowTimer() {
  keeper_ = Keeper::Window;
  if (store_ != nullptr && !windowEnabledKnown_) {
    windowEnabled_ = store_->value(kWindowEnabled).toString() == "true";
    windowEnabledKnown_ = true;
  }
  enabled_ = windowEnabled_;
  ArmWindowTimer();
  emit changed();
}

std::int64_t AutomaticChecks::LastWindowCheck() const {
  // The file may hold a later one, from another window; this window's own stands even when it cannot be written.
  if (store_ == nullptr) return lastWindowCheck_;
  bool number = false;
  const qlonglong at = store_->value(kWindowLastCheck).toString().toLongLong(&number);
  // A time later than now (a clock once set ahead) is no check at all: it would hold the timer back until then.
  const std::int64_t now = Now();
  const std::int64_t stored = number && at > 0 && at <= now ? at : 0;
  return std::max<std::int64_t>(lastWindowCheck_ <= now ? lastWindowCheck_ : 0, stored);
}

void AutomaticChecks::ArmWindowTimer() {
  if (keeper_ != Keeper::Window || !enabled_) {
    windowTimer_->stop();
    return;
  }
  // Both times lie between 0 and now: no sum or difference of them can overflow.
  const std::int64_t wait =
      std::clamp<std::int64_t>(kEverySeconds - (Now() - LastWindowCheck()), 0, kLongestSleepSeconds);
  windowTimer_->start(std::chrono::seconds(wait));
}

}  // namespace vidlark::app

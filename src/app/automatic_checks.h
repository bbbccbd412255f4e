// The automatic checks of the followed profiles, every six hours: kept by
// the systemd user manager's vidlark-check.timer where a manager answers
// (they then run whether or not the window is open), else by the window
// itself while it is open. What the 关注 dialog shows and switches.
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>

class QSettings;
class QTimer;

namespace vidlark::app {

class SystemdUserTimer;

class AutomaticChecks : public QObject {
  Q_OBJECT

 public:
  static constexpr std::int64_t kEverySeconds = std::int64_t{6} * 3600;
  static constexpr const char* kTimerUnit = "vidlark-check.timer";

  // Who keeps the checks: not known yet, the system's timer, or the window.
  enum class Keeper { Asking, System, Window };

  // `store`: where the window's own timer keeps whether it is on and when it
  // last checked (none: it forgets them with the window). `systemMayKeep`:
  // the system's timer runs the installed vidlark-cli, which reads the
  // settings file this window reads; a portable copy's file is another, so
  // that its window keeps the checks itself, and says why (Portable()).
  AutomaticChecks(QSettings* store, bool systemMayKeep, QObject* parent);

  // The window keeps the checks because its settings are not those the system's timer would read.
  bool Portable() const { return !systemMayKeep_; }

  Keeper WhoKeeps() const { return keeper_; }
  bool Enabled() const { return enabled_; }
  // When the next automatic check is due, Unix seconds; none when off or not known.
  std::optional<std::int64_t> NextRun() const;
  // Why the last change was refused; empty after one that was not.
  const QString& Error() const { return error_; }

  // Switches the checks on or off with whoever keeps them.
  void SetEnabled(bool on);
  // Asks the system's manager again (the dialog opens, say): one may have come since.
  void Refresh();
  // The window's own timer: a check it asked for ended at `at`, or could not
  // start now (a job runs) and is asked for again a minute later.
  void Checked(std::int64_t at);
  void Postpone();

 signals:
  void changed();
  // The window's own timer: a check is due now.
  void due();

 private:
  void UseWindowTimer();
  void ArmWindowTimer();
  std::int64_t LastWindowCheck() const;

  QSettings* store_;
  const bool systemMayKeep_;
  SystemdUserTimer* system_ = nullptr;
  QTimer* windowTimer_ = nullptr;
  Keeper keeper_ = Keeper::Asking;
  bool enabled_ = false;
  std::int64_t systemNextRun_ = 0;
  int askedAgain_ = 0;
  QString error_;
  // The window's own timer's state, read from the store once, and then this
  // window's: it holds even where the store cannot be written.
  bool windowEnabled_ = false;
  bool windowEnabledKnown_ = false;
  std::int64_t lastWindowCheck_ = 0;
};

}  // namespace vidlark::app

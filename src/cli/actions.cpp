#include "cli/actions.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSettings>
#include <cstdio>
#include <functional>
#include <iostream>
#include <set>

#include "cli/archive_check.h"
#include "cli/archive_listing.h"
#include "cli/batch_file.h"
#include "cli/desktop_notice.h"
#include "cli/following.h"
#include "cli/profile_run.h"
#include "cli/terminal.h"
#include "job/job_texts.h"
#include "job/save_folders.h"
#include "job/user_id.h"
#include "settings/app_settings.h"
#include "settings/followed_check.h"
#include "settings/followed_profiles.h"
#include "settings/save_location.h"
#include "settings/settings_file.h"
#include "settings/window_job.h"
#include "util/code_page.h"
#include "util/qt_text.h"

namespace vidlark::cli {
namespace {

using ProfileEnded = std::function<void(const Text&, const ProfileEnd&)>;

int Refuse(const QString& why, int status) {
  std::fprintf(stderr, "vidlark-cli: %s\n", why.toLocal8Bit().constData());
  return status;
}

// The IDs of the command line, then those of the batch file, each once; an
// error when the file cannot be read or holds an ID that is none.
std::optional<std::vector<Text>> AllUserIds(const CommandLine& line, QString& error) {
  std::vector<Text> ids = line.userIds;
  if (line.batchFile.isEmpty()) return ids;
  std::set<Text> seen(ids.begin(), ids.end());
  const QString& name = line.batchFile;
  std::string why;
  std::optional<std::string> content =
      name == "-" ? ReadBatchInput(std::cin, why) : ReadBatchFile(QStringToPath(name), why);
  if (!content) {
    error = "--batch-file " + name + ": " + QString::fromLocal8Bit(why.c_str());
    return std::nullopt;
  }
  for (const BatchLine& read : BatchFileIds(*content)) {
    // Network-free and short: the ID as written, in the batch file's own encoding (UTF-8).
    std::optional<Text> id =
        CheckedUserId(ToText(QString::fromUtf8(read.id.data(), static_cast<qsizetype>(read.id.size()))));
    if (!id) {
      error = "--batch-file " + name + ", line " + QString::number(read.number) +
              ": USER_ID: " + ToQString(UserIdRuleText());
      return std::nullopt;
    }
    if (seen.insert(*id).second) ids.push_back(*id);
  }
  if (ids.empty()) error = "a USER_ID is needed";
  if (ids.empty()) return std::nullopt;
  return ids;
}

// Runs the profiles in turn, each with the settings `settingsFor` makes for
// it: their jobs, rows and ends, then the total of several; `ended` learns
// how each ended. The worst status of them all.
int RunProfiles(const CommandLine& line, const std::vector<Text>& userIds,
                const std::function<JobSettings(const Text&)>& settingsFor, const ProfileEnded& ended,
                bool notifyEach) {
  const bool several = userIds.size() > 1;
  InstallStopSignals();
  int status = 0;
  ProfileTotal total;
  for (const Text& userId : userIds) {
    // A stop between two profiles starts no further one.
    if (int signal = PendingStopSignal(); signal != 0) return Refuse("interrupted", 128 + signal);
    if (several && !line.console.json) {
      std::printf("%s\n", ToTerminalText(Local("—— 用户ID ") + userId + Local(" ——")).c_str());
    }
    ConsoleOptions console = line.console;
    console.userId = userId;
    ProfileEnd end = RunProfile(console, settingsFor(userId), notifyEach, stdout);
    if (end.stopSignal != 0) return Refuse("interrupted", 128 + end.stopSignal);
    ended(userId, end);
    status = WorseStatus(status, ExitStatus(end));
    total.Add(end);
  }
  if (several) total.Print(line.console.json, stdout);
  return status;
}

// What --repair fetches with: `settings` (the command line's, or the
// window's for the followed profiles), saving below `runDirectory`.
std::optional<Repair> RepairFor(const CommandLine& line, const JobSettings& settings,
                                const std::filesystem::path& runDirectory) {
  if (!line.repair) return std::nullopt;
  return Repair{line.console, [settings, runDirectory](const Text& userId) {
                  JobSettings job = settings;
                  job.userId = userId;
                  job.runDirectory = runDirectory;
                  return job;
                }};
}

// The window's settings as an unattended run takes them (the options given
// win over them), with the window's proxy unless --proxy names one: an
// unusable one is an error, never a direct connection.
std::optional<JobSettings> WithWindowSettings(const CommandLine& line, QSettings& store,
                                              const std::filesystem::path& defaultRunDirectory) {
  AppSettings chosen = ReadAppSettings(store);
  if (!line.proxy && !FillProxyPassword(store, chosen)) {
    std::fprintf(stderr, "vidlark-cli: the proxy's password is kept in the desktop's keyring, which did not give it\n");
  }
  WindowJob made = JobFromWindowSettings(chosen, defaultRunDirectory, CurrentProxyChoice());
  if (!line.proxy && !made.error.isEmpty()) {
    Refuse(made.error, kFailed);
    return std::nullopt;
  }
  SetProxyChoice(line.proxy.value_or(made.proxy));
  JobSettings base = line.settings;
  base.runDirectory = line.dirGiven ? line.runDirectory : made.job.runDirectory;
  base.parallelDownloads = line.jobsGiven ? line.settings.parallelDownloads : made.job.parallelDownloads;
  base.rateLimit = line.rateGiven ? line.settings.rateLimit : made.job.rateLimit;
  base.pageGap = line.gapGiven ? line.settings.pageGap : made.job.pageGap;
  base.writeNfo = made.job.writeNfo || line.settings.writeNfo;
  return base;
}

// The followed profiles (or the USER_IDs given, by the same rule), checked
// with the window's settings: a quick check of each, or a whole pass where
// the last is more than a week old, never was, or --full asks for one.
int CheckFollowed(const CommandLine& line, QSettings& store, const std::filesystem::path& defaultRunDirectory) {
  if (const QString error = SettingsReadError(store); !error.isEmpty()) {
    return Refuse("the settings file cannot be read, so no profile was checked: " + error, kFailed);
  }
  std::optional<JobSettings> base = WithWindowSettings(line, store, defaultRunDirectory);
  if (!base) return kFailed;
  std::vector<Text> userIds = line.userIds;
  if (userIds.empty() && line.batchFile.isEmpty()) {
    userIds = FollowedIds(store);
    if (userIds.empty()) return Refuse("no profile is followed (vidlark-cli --follow USER_ID)", 0);
  } else {
    QString error;
    std::optional<std::vector<Text>> given = AllUserIds(line, error);
    if (!given) return Refuse(error + " (see --help)", kBadArguments);
    userIds = *given;
  }
  const std::int64_t now = QDateTime::currentSecsSinceEpoch();
  auto settingsFor = [&](const Text& userId) {
    JobSettings settings = *base;
    settings.userId = userId;
    settings.stopAtSaved = CheckStopAtSaved(UserFolder(base->runDirectory, userId), line.full, now);
    if (settings.stopAtSaved != 0 && line.stopGiven) settings.stopAtSaved = line.settings.stopAtSaved;
    return settings;
  };
  std::vector<CheckEnd> ends;
  bool allRecorded = true;
  auto ended = [&](const Text& userId, const ProfileEnd& end) {
    ends.push_back(end);
    if (end.outcome == JobOutcome::Cancelled) return;
    if (SettingsWritten recorded = RecordCheck(store, userId, CheckOf(end, QDateTime::currentSecsSinceEpoch()));
        !recorded.ok) {
      allRecorded = false;
      Refuse("the check of " + ToQString(userId) + " could not be recorded: " + recorded.reason, kFailed);
    }
  };
  int status = RunProfiles(line, userIds, settingsFor, ended, false);
  // Checked but not recorded is no success: the list would not say the check happened.
  if (!allRecorded && status == 0) status = kFailed;
  // One notice for the whole check, and none when nothing changed.
  if (line.notify) {
    if (Text notice = CheckNotice(ends); !notice.empty()) NotifyDesktop(Texts().messageTitle, notice);
  }
  return status;
}

// The USER_IDs of the command line and its batch file, below `runDirectory`:
// their archives checked or listed, or their jobs run with `base`.
int RunForIds(const CommandLine& line, const std::filesystem::path& runDirectory, const JobSettings& base) {
  QString error;
  std::optional<std::vector<Text>> userIds = AllUserIds(line, error);
  if (!userIds) return Refuse(error + " (see --help)", kBadArguments);
  if (line.verify) {
    return VerifyProfiles(*userIds, runDirectory, line.console.json, stdout, RepairFor(line, base, runDirectory));
  }
  if (line.listArchive) {
    for (const Text& userId : *userIds) {
      PrintArchive(userId, UserFolder(runDirectory, userId), line.console.json, stdout);
    }
    return 0;
  }
  auto settingsFor = [&](const Text& userId) {
    JobSettings settings = base;
    settings.userId = userId;
    settings.runDirectory = runDirectory;
    return settings;
  };
  return RunProfiles(
      line, *userIds, settingsFor, [](const Text&, const ProfileEnd&) {}, line.notify);
}

// What needs the window's settings file: the followed list, its checks, and --window-folder.
int RunWithSettingsFile(const CommandLine& line) {
  // The window's own file, by the window's own rule: beside a portable copy, else the user's.
  const QString programFolder = QCoreApplication::applicationDirPath();
  const QString installedFolder = QString::fromUtf8(VIDLARK_INSTALLED_BIN_FOLDER);
  std::unique_ptr<QSettings> store = OpenSettingsStore(programFolder, installedFolder);
  const QString readError = SettingsReadError(*store);
  using Following = CommandLine::Following;
  switch (line.following) {
    case Following::Ids:
      // For shell completion: quiet either way, but no list from a file that was not read.
      if (!readError.isEmpty()) return kFailed;
      for (const Text& userId : FollowedIds(*store)) std::printf("%s\n", userId.c_str());
      return 0;
    case Following::Follow:
    case Following::Unfollow: {
      QString error;
      std::optional<std::vector<Text>> userIds = AllUserIds(line, error);
      if (!userIds) return Refuse(error + " (see --help)", kBadArguments);
      return ChangeFollowed(*store, *userIds, line.following == Following::Follow, stdout);
    }
    case Following::List:
      if (!readError.isEmpty()) {
        return Refuse("the settings file cannot be read, so the followed profiles are not known: " + readError,
                      kFailed);
      }
      break;
    case Following::None: break;
  }
  const std::filesystem::path defaultRunDirectory = ChooseRunDirectory(programFolder, installedFolder);
  if (line.checkFollowed) return CheckFollowed(line, *store, defaultRunDirectory);
  // Where the window (and a check of the followed profiles) saves, unless --dir says otherwise.
  const std::filesystem::path windowFolder = ReadAppSettings(*store).RunDirectory(defaultRunDirectory);
  const std::filesystem::path folder = line.dirGiven ? line.runDirectory : windowFolder;
  if (line.following == Following::List && line.verify) {
    // A repair of the followed profiles fetches as their checks do: with the window's settings and proxy.
    std::optional<JobSettings> base =
        line.repair ? WithWindowSettings(line, *store, defaultRunDirectory) : std::optional<JobSettings>(line.settings);
    if (!base) return kFailed;
    return VerifyProfiles(FollowedIds(*store), folder, line.console.json, stdout, RepairFor(line, *base, folder));
  }
  if (line.following == Following::List) return PrintFollowed(*store, folder, line.console.json, stdout);
  // --window-folder: the IDs given, in the window's folder, with its settings and proxy.
  std::optional<JobSettings> base = line.verify || line.listArchive
                                        ? std::optional<JobSettings>(line.settings)
                                        : WithWindowSettings(line, *store, defaultRunDirectory);
  if (!base) return kFailed;
  return RunForIds(line, windowFolder, *base);
}

}  // namespace

int RunCommandLine(const CommandLine& line) {
  // --proxy wins over every other choice, the window's included.
  if (line.proxy) SetProxyChoice(*line.proxy);
  if (line.following != CommandLine::Following::None || line.checkFollowed || line.windowFolder) {
    return RunWithSettingsFile(line);
  }
  if (line.runDirectory.empty()) return Refuse("the current folder is gone: give a folder with --dir", kFailed);
  return RunForIds(line, line.runDirectory, line.settings);
}

}  // namespace vidlark::cli

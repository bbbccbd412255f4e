// vidlark-cli: the download job for terminals, scripts, timers and machines
// without a display. Parses the command line, runs the job of each profile in
// turn (or lists their archives), and tells the outcome in the last lines and
// the exit status.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QUrl>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <set>

#include "cli/archive_check.h"
#include "cli/archive_listing.h"
#include "cli/batch_file.h"
#include "cli/byte_rate.h"
#include "cli/desktop_notice.h"
#include "cli/following.h"
#include "cli/profile_run.h"
#include "cli/terminal.h"
#include "job/job_texts.h"
#include "job/save_folders.h"
#include "job/service_url.h"
#include "job/user_id.h"
#include "net/proxy.h"
#include "settings/app_settings.h"
#include "settings/followed_profiles.h"
#include "settings/save_location.h"
#include "util/code_page.h"
#include "util/qt_text.h"

namespace {

using namespace vidlark;

[[noreturn]] void ArgumentError(const QString& what) {
  std::fprintf(stderr, "vidlark-cli: %s (see --help)\n", qPrintable(what));
  std::exit(cli::kBadArguments);
}

std::filesystem::path ToPath(const QString& text) {
#ifdef _WIN32
  return std::filesystem::path(text.toStdWString());
#else
  QByteArray utf8 = text.toUtf8();
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#endif
}

// The service: --service, else the environment variable, else the compiled URL.
Text ServiceUrl(const QCommandLineParser& parser) {
  QString url = parser.isSet("service") ? parser.value("service") : DefaultServiceUrl();
  QUrl parsed(url, QUrl::StrictMode);
  if (!parsed.isValid() || (parsed.scheme() != "http" && parsed.scheme() != "https") || parsed.host().isEmpty()) {
    ArgumentError("the service must be an http or https URL, not '" + url + "'");
  }
  return ServiceUrlForJob(url);
}

struct Parsed {
  cli::ConsoleOptions console;         // of every profile, but for its user ID
  JobSettings settings;                // of every profile, but for its user ID
  std::filesystem::path runDirectory;  // --dir
  bool dirGiven = false;               // --dir was given
  // The options given, which win over the window's settings in a check of the followed profiles.
  bool jobsGiven = false;
  bool rateGiven = false;
  bool gapGiven = false;
  bool proxyGiven = false;
  bool stopGiven = false;
  bool checkFollowed = false;  // --check-followed
  bool windowFolder = false;   // --window-folder
  bool full = false;           // --full
  std::vector<Text> userIds;   // checked, each once, in the order given
  bool listArchive = false;
  bool verify = false;  // --verify: of the IDs given, or with --followed of the followed ones
  bool repair = false;  // --repair, with --verify
  bool notify = false;
  // --follow, --unfollow or --followed: the list in the settings file, no job.
  enum class Following { None, Follow, Unfollow, List, Ids } following = Following::None;
};

// The IDs of the command line, then those of the batch file; all checked
// before anything is asked or written.
std::vector<Text> UserIds(const QCommandLineParser& parser) {
  std::vector<Text> ids;
  std::set<Text> seen;
  auto take = [&](const Text& typed, const QString& where) {
    std::optional<Text> id = CheckedUserId(typed);
    if (!id) ArgumentError(where + "USER_ID: " + ToQString(UserIdRuleText()));
    if (seen.insert(*id).second) ids.push_back(*id);
  };
  for (const QString& argument : parser.positionalArguments()) take(ToText(argument), "");
  if (parser.isSet("batch-file")) {
    const QString name = parser.value("batch-file");
    std::string error;
    std::optional<std::string> content =
        name == "-" ? cli::ReadBatchInput(std::cin, error) : cli::ReadBatchFile(ToPath(name), error);
    if (!content) ArgumentError("--batch-file " + name + ": " + QString::fromLocal8Bit(error.c_str()));
    for (const cli::BatchLine& line : cli::BatchFileIds(*content)) {
      // Network-free and short: the ID as written, in the batch file's own encoding (UTF-8).
      take(ToText(QString::fromUtf8(line.id.data(), static_cast<qsizetype>(line.id.size()))),
           "--batch-file " + name + ", line " + QString::number(line.number) + ": ");
    }
  }
  if (ids.empty()) ArgumentError("a USER_ID is needed");
  return ids;
}

Parsed ParseArguments(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Saves every video that the Vidlark user USER_ID has published as an .MP4 file under\n"
      "DIR/视频保存/USER_ID/, skipping files that already exist. Several profiles run in turn.\n"
      "Exit status: 0 when the job finished and every listed video is saved (now or before),\n"
      "3 when it finished but some videos failed, 1 when the job failed or was refused\n"
      "(of several profiles the worst: 1, then 3, then 0), 2 for bad arguments,\n"
      "130 after Ctrl+C and 143 after SIGTERM.");
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addOption({"since", "Stop at the first video published before DATE (YYYY-MM-DD).", "DATE"});
  parser.addOption(
      {"dir", "The folder in which 视频保存 lies, created when missing (default: the current folder).", "DIR"});
  parser.addOption(
      {"service",
       "The service's scheme and host (default: $VIDLARK_SERVICE_URL, else " + QString::fromUtf8(kServiceUrl) + ").",
       "URL"});
  parser.addOption({"stop-at-saved",
                    "End with 下载完成 once N videos in a row were already saved: a quick check for new "
                    "videos. A profile may begin with pinned older videos, so N of 3 or more is wise.",
                    "N"});
  parser.addOption({"proxy",
                    "Send every request through URL (http://, https://, socks5://, socks5h://; user:password@ "
                    "allowed); \"\" for none. Default: the system's, from http_proxy, https_proxy, all_proxy "
                    "and no_proxy.",
                    "URL"});
  parser.addOption(
      {"jobs", "Download up to N media files at once (default 3; 1 saves each before the next video).", "N"});
  parser.addOption({"limit-rate",
                    "Receive at most RATE bytes a second over all downloads together, as curl counts them "
                    "(K, M and G suffixes: 512K, 2M). Pages are not slowed.",
                    "RATE"});
  parser.addOption({"sleep-requests",
                    "Keep at least SECONDS (decimals allowed) between two page requests to the service, "
                    "each gap up to half as long again at random. Default: no gap.",
                    "SECONDS"});
  parser.addOption({"batch-file",
                    "Also run the profiles listed in FILE, one user ID a line; empty lines and lines "
                    "beginning with # are skipped. - reads standard input.",
                    "FILE"});
  parser.addOption({"list-archive",
                    "Print what the archive of each profile holds, newest first, and nothing else: no "
                    "request is made."});
  parser.addOption({"notify",
                    "At the end of a profile that saved something, had failures or found videos gone, "
                    "say so on the desktop (where a notification service runs)."});
  parser.addOption({"write-nfo",
                    "Write beside each saved video a <name>.nfo file that media libraries (Kodi, Jellyfin, "
                    "Emby) read, and the missing ones of videos saved before, from the archive."});
  parser.addOption({"follow",
                    "Follow the profiles USER_ID... in the settings file that the window shares (its "
                    "vidlark.ini), and do nothing else. Following one twice keeps one entry."});
  parser.addOption({"unfollow", "Follow the profiles USER_ID... no more; their files and archives stay."});
  parser.addOption({"followed",
                    "Print the followed profiles: ID, label, folder, archived videos, last check and last "
                    "whole pass (with --json one object a profile), and do nothing else."});
  parser.addOption(
      {"followed-ids", "Print the followed user IDs one a line and nothing else, quietly (for shell completion)."});
  parser.addOption({"window-folder",
                    "Save where the window saves: the save folder of its settings file, else its own default "
                    "(the Videos folder of an installed copy, the folder of a portable one). Not with --dir."});
  parser.addOption({"check-followed",
                    "Run every followed profile in turn, with the window's settings from the settings file "
                    "(save folder, downloads at once, rate cap, page gap, proxy, .nfo); options given here win. "
                    "A quick check stops after 3 videos in a row already saved; a profile whose last whole "
                    "pass is more than 7 days old (or never was) is listed whole, which notices deleted videos."});
  parser.addOption({"full", "With --check-followed: list every followed profile whole."});
  parser.addOption({"verify",
                    "Check every archived video of each USER_ID (with --followed: of each followed profile) "
                    "against its file: 完好, 缺失, 损坏 (size or SHA-256 differs) or 未校验 (saved before "
                    "digests were kept: checked by size, its digest recorded now). Requests nothing. Exit 0 "
                    "when all are whole, 3 when some are missing or damaged, 1 when a check could not run."});
  parser.addOption({"repair",
                    "With --verify: fetch again, through the ordinary job, every video found missing or damaged. "
                    "A damaged file is first renamed <name>.damaged, never deleted. The exit status is that of "
                    "the check after the repair."});
  parser.addOption({"json", "Print every video and the end as JSON lines (UTF-8)."});
  parser.addOption({"verbose", "Also print each video's media URL."});
  parser.addPositionalArgument("USER_ID", "The user's numeric ID on the service: 1 to 20 digits.", "USER_ID...");

  if (!parser.parse(arguments)) ArgumentError(parser.errorText());
  if (parser.isSet("help")) parser.showHelp(0);
  if (parser.isSet("version")) parser.showVersion();

  Parsed parsed;
  parsed.listArchive = parser.isSet("list-archive");
  parsed.checkFollowed = parser.isSet("check-followed");
  parsed.full = parser.isSet("full");
  if (parsed.full && !parsed.checkFollowed) ArgumentError("--full goes with --check-followed");
  parsed.verify = parser.isSet("verify");
  parsed.repair = parser.isSet("repair");
  if (parsed.repair && !parsed.verify) ArgumentError("--repair goes with --verify");
  // --verify --followed is one action: the check of the followed profiles' archives.
  const int actions = int(parser.isSet("follow")) + int(parser.isSet("unfollow")) +
                      int(parser.isSet("followed") || parsed.verify) + int(parsed.listArchive) +
                      int(parsed.checkFollowed) + int(parser.isSet("followed-ids"));
  if (actions > 1) {
    ArgumentError(
        "--follow, --unfollow, --followed, --followed-ids, --check-followed, --list-archive and --verify go alone");
  }
  parsed.jobsGiven = parser.isSet("jobs");
  parsed.rateGiven = parser.isSet("limit-rate");
  parsed.gapGiven = parser.isSet("sleep-requests");
  parsed.proxyGiven = parser.isSet("proxy");
  parsed.stopGiven = parser.isSet("stop-at-saved");
  if (parser.isSet("follow")) parsed.following = Parsed::Following::Follow;
  if (parser.isSet("unfollow")) parsed.following = Parsed::Following::Unfollow;
  if (parser.isSet("followed")) parsed.following = Parsed::Following::List;
  if (parser.isSet("followed-ids")) parsed.following = Parsed::Following::Ids;
  parsed.notify = parser.isSet("notify");
  parsed.settings.writeNfo = parser.isSet("write-nfo");
  parsed.console.json = parser.isSet("json");
  parsed.console.verbose = parser.isSet("verbose");
  parsed.console.liveProgress = !parsed.console.json && cli::IsTerminal(stdout);
  if (parser.isSet("since")) {
    QDate day = QDate::fromString(parser.value("since"), "yyyy-MM-dd");
    if (!day.isValid() || day.year() < 100) ArgumentError("--since wants a date as YYYY-MM-DD");
    parsed.console.since = CalendarToDateTime(day.year(), day.month(), day.day());
  }
  parsed.dirGiven = parser.isSet("dir");
  parsed.windowFolder = parser.isSet("window-folder");
  if (parsed.dirGiven && parsed.windowFolder) ArgumentError("--dir and --window-folder name one folder each");
  parsed.runDirectory = parsed.dirGiven ? ToPath(parser.value("dir")) : std::filesystem::current_path();
  if (parsed.runDirectory.empty()) ArgumentError("--dir wants a folder");
  if (parser.isSet("stop-at-saved")) {
    bool number = false;
    int count = parser.value("stop-at-saved").toInt(&number);
    if (!number || count < 1) ArgumentError("--stop-at-saved wants a whole number of 1 or more");
    parsed.settings.stopAtSaved = count;
  }
  if (parser.isSet("jobs")) {
    bool number = false;
    int jobs = parser.value("jobs").toInt(&number);
    if (!number || jobs < 1 || jobs > 16) ArgumentError("--jobs wants a whole number from 1 to 16");
    parsed.settings.parallelDownloads = jobs;
  }
  if (parser.isSet("limit-rate")) {
    std::optional<std::uint64_t> rate = cli::ParseByteRate(parser.value("limit-rate").toStdString());
    if (!rate) ArgumentError("--limit-rate wants bytes a second, such as 512K or 2M");
    parsed.settings.rateLimit = *rate;
  }
  if (parser.isSet("sleep-requests")) {
    bool number = false;
    double seconds = parser.value("sleep-requests").toDouble(&number);
    if (!number || !(seconds >= 0 && seconds <= 3600)) ArgumentError("--sleep-requests wants seconds from 0 to 3600");
    parsed.settings.pageGap = std::chrono::milliseconds(std::llround(seconds * 1000));
  }
  if (parser.isSet("proxy")) {
    QByteArray proxy = parser.value("proxy").toUtf8();
    if (proxy.isEmpty()) {
      SetProxyChoice({ProxyChoice::Kind::None, {}});
    } else if (std::optional<std::string> url = CheckedProxyUrl(proxy.toStdString())) {
      SetProxyChoice({ProxyChoice::Kind::Url, *url});
    } else {
      // Not echoed: a proxy URL may carry a password.
      ArgumentError("--proxy wants a URL such as http://host:port or socks5h://host:port, or \"\"");
    }
  }
  parsed.settings.serviceUrl = ServiceUrl(parser);
  parsed.settings.runDirectory = parsed.runDirectory;
  if (parsed.following == Parsed::Following::List || parsed.following == Parsed::Following::Ids ||
      parsed.checkFollowed) {
    if (!parser.positionalArguments().isEmpty() || parser.isSet("batch-file")) {
      ArgumentError(QString(parsed.checkFollowed                         ? "--check-followed"
                            : parsed.following == Parsed::Following::Ids ? "--followed-ids"
                                                                         : "--followed") +
                    " takes no USER_ID");
    }
    return parsed;
  }
  // Last: a batch file on standard input is read only for a command line that is otherwise good.
  parsed.userIds = UserIds(parser);
  return parsed;
}

// Runs the profiles in turn, each with the settings `settingsFor` makes for
// it: their jobs, rows and ends, then the total of several; `ended` learns
// how each ended. The worst status of them all.
int RunProfiles(const Parsed& parsed, const std::vector<Text>& userIds,
                const std::function<JobSettings(const Text&)>& settingsFor,
                const std::function<void(const Text&, const cli::ProfileEnd&)>& ended, bool notifyEach) {
  const bool several = userIds.size() > 1;
  cli::InstallStopSignals();
  int status = 0;
  cli::ProfileTotal total;
  for (const Text& userId : userIds) {
    // A stop between two profiles starts no further one.
    if (int signal = cli::PendingStopSignal(); signal != 0) {
      std::fprintf(stderr, "vidlark-cli: interrupted\n");
      return 128 + signal;
    }
    if (several && !parsed.console.json) {
      std::printf("%s\n", cli::ToTerminalText(Local("—— 用户ID ") + userId + Local(" ——")).c_str());
    }
    cli::ConsoleOptions console = parsed.console;
    console.userId = userId;
    cli::ProfileEnd end = cli::RunProfile(console, settingsFor(userId), notifyEach, stdout);
    if (end.stopSignal != 0) {
      std::fprintf(stderr, "vidlark-cli: interrupted\n");
      return 128 + end.stopSignal;
    }
    ended(userId, end);
    status = cli::WorseStatus(status, cli::ExitStatus(end));
    total.Add(end);
  }
  if (several) total.Print(parsed.console.json, stdout);
  return status;
}

// What --repair fetches with: the command line's settings, saving below `runDirectory`.
std::optional<cli::Repair> RepairFor(const Parsed& parsed, const std::filesystem::path& runDirectory) {
  if (!parsed.repair) return std::nullopt;
  return cli::Repair{parsed.console, [settings = parsed.settings, runDirectory](const Text& userId) {
                       JobSettings job = settings;
                       job.userId = userId;
                       job.runDirectory = runDirectory;
                       return job;
                     }};
}

// The followed profiles, checked with the window's settings from its file
// (the options given win over them): a quick check of each, or a whole pass
// where the last is more than a week old, never was, or --full asks for one.
int CheckFollowed(const Parsed& parsed, QSettings& store, const std::filesystem::path& defaultRunDirectory) {
  AppSettings chosen = ReadAppSettings(store);
  if (!parsed.proxyGiven && !FillProxyPassword(store, chosen)) {
    std::fprintf(stderr, "vidlark-cli: the proxy's password is kept in the desktop's keyring, which did not give it\n");
  }
  JobSettings base = parsed.settings;
  ApplyToJob(chosen, defaultRunDirectory, base);
  if (parsed.dirGiven) base.runDirectory = parsed.runDirectory;
  if (parsed.jobsGiven) base.parallelDownloads = parsed.settings.parallelDownloads;
  if (parsed.rateGiven) base.rateLimit = parsed.settings.rateLimit;
  if (parsed.gapGiven) base.pageGap = parsed.settings.pageGap;
  base.writeNfo = base.writeNfo || parsed.settings.writeNfo;
  if (!parsed.proxyGiven && chosen.proxy.kind != ProxyChoice::Kind::System) SetProxyChoice(chosen.proxy);
  if (const QString error = SettingsReadError(store); !error.isEmpty()) {
    std::fprintf(stderr, "vidlark-cli: the settings file cannot be read, so no profile was checked: %s\n",
                 error.toLocal8Bit().constData());
    return 1;
  }
  const std::vector<Text> userIds = FollowedIds(store);
  if (userIds.empty()) {
    std::fprintf(stderr, "vidlark-cli: no profile is followed (vidlark-cli --follow USER_ID)\n");
    return 0;
  }
  const std::int64_t now = QDateTime::currentSecsSinceEpoch();
  auto settingsFor = [&](const Text& userId) {
    JobSettings settings = base;
    settings.userId = userId;
    settings.stopAtSaved = CheckStopAtSaved(UserFolder(base.runDirectory, userId), parsed.full, now);
    if (settings.stopAtSaved != 0 && parsed.stopGiven) settings.stopAtSaved = parsed.settings.stopAtSaved;
    return settings;
  };
  std::vector<CheckEnd> ends;
  bool allRecorded = true;
  auto ended = [&](const Text& userId, const cli::ProfileEnd& end) {
    ends.push_back(end);
    if (end.outcome == JobOutcome::Cancelled) return;
    if (SettingsWritten recorded = RecordCheck(store, userId, CheckOf(end, QDateTime::currentSecsSinceEpoch()));
        !recorded.ok) {
      allRecorded = false;
      std::fprintf(stderr, "vidlark-cli: the check of %s could not be recorded: %s\n", userId.c_str(),
                   recorded.reason.toLocal8Bit().constData());
    }
  };
  int status = RunProfiles(parsed, userIds, settingsFor, ended, false);
  // Checked but not recorded is no success: the list would not say the check happened.
  if (!allRecorded && status == 0) status = 1;
  // One notice for the whole check, and none when nothing changed.
  if (parsed.notify) {
    if (Text notice = CheckNotice(ends); !notice.empty()) cli::NotifyDesktop(Texts().messageTitle, notice);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the script engine needs one
  QCoreApplication::setApplicationName("vidlark-cli");
  QCoreApplication::setApplicationVersion(VIDLARK_VERSION);
  cli::InitTerminal();

  const Parsed parsed = ParseArguments(QCoreApplication::arguments());
  std::filesystem::path runDirectory = parsed.runDirectory;
  if (parsed.following != Parsed::Following::None || parsed.checkFollowed || parsed.windowFolder) {
    // The window's own file, by the window's own rule: beside a portable copy, else the user's.
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString installedFolder = QString::fromUtf8(VIDLARK_INSTALLED_BIN_FOLDER);
    std::unique_ptr<QSettings> store = OpenSettingsStore(programFolder, installedFolder);
    const QString readError = SettingsReadError(*store);
    if (parsed.following == Parsed::Following::Ids) {
      // For shell completion: quiet either way, but no list from a file that was not read.
      if (!readError.isEmpty()) return 1;
      for (const Text& userId : FollowedIds(*store)) std::printf("%s\n", userId.c_str());
      return 0;
    }
    if (parsed.following == Parsed::Following::Follow || parsed.following == Parsed::Following::Unfollow) {
      return cli::ChangeFollowed(*store, parsed.userIds, parsed.following == Parsed::Following::Follow, stdout);
    }
    const std::filesystem::path defaultRunDirectory = ChooseRunDirectory(programFolder, installedFolder);
    if (parsed.checkFollowed) return CheckFollowed(parsed, *store, defaultRunDirectory);
    if (parsed.following == Parsed::Following::List && !readError.isEmpty()) {
      std::fprintf(stderr,
                   "vidlark-cli: the settings file cannot be read, so the followed profiles are not known: %s\n",
                   readError.toLocal8Bit().constData());
      return 1;
    }
    // Where the window (and a check of the followed profiles) saves, unless --dir says otherwise.
    const std::filesystem::path windowFolder = ReadAppSettings(*store).RunDirectory(defaultRunDirectory);
    if (parsed.following == Parsed::Following::List && parsed.verify) {
      const std::vector<Text> userIds = FollowedIds(*store);
      const std::filesystem::path folder = parsed.dirGiven ? parsed.runDirectory : windowFolder;
      return cli::VerifyProfiles(userIds, folder, parsed.console.json, stdout, RepairFor(parsed, folder));
    }
    if (parsed.following == Parsed::Following::List) {
      return cli::PrintFollowed(*store, parsed.dirGiven ? parsed.runDirectory : windowFolder, parsed.console.json,
                                stdout);
    }
    runDirectory = windowFolder;  // --window-folder
  }
  if (parsed.verify) {
    return cli::VerifyProfiles(parsed.userIds, runDirectory, parsed.console.json, stdout,
                               RepairFor(parsed, runDirectory));
  }
  if (parsed.listArchive) {
    for (const Text& userId : parsed.userIds) {
      cli::PrintArchive(userId, UserFolder(runDirectory, userId), parsed.console.json, stdout);
    }
    return 0;
  }
  auto settingsFor = [&](const Text& userId) {
    JobSettings settings = parsed.settings;
    settings.userId = userId;
    settings.runDirectory = runDirectory;
    return settings;
  };
  return RunProfiles(
      parsed, parsed.userIds, settingsFor, [](const Text&, const cli::ProfileEnd&) {}, parsed.notify);
}

/*
 * Turns the argument list into a CommandLine, into text to show (help or version), or into an
 * error. Parse declares every option on a QCommandLineParser and then checks combinations and
 * values in order, throwing Refused through ArgumentError at the first problem; ParseCommandLine
 * catches it and stores its text. The job's settings (stop count, parallel downloads, rate cap,
 * page gap, service and run folder) are filled in as each option passes its check. User IDs come
 * last, with duplicates dropped and the order given kept.
 */
#include "cli/options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "cli/byte_rate.h"
#include "cli/terminal.h"
#include "job/service_url.h"
#include "job/user_id.h"
#include "util/qt_text.h"

namespace vidlark::cli {
namespace {

// A command line that cannot be run: why, for the user.
struct Refused {
  QString what;
};

// Throwing lets any check, including the one inside ServiceUrl, end parsing at once without
// passing results back through each caller.
[[noreturn]] void ArgumentError(const QString& what) { throw Refused{what}; }

// The service: --service, else the environment variable, else the compiled URL.
Text ServiceUrl(const QCommandLineParser& parser) {
  QString url = parser.isSet("service") ? parser.value("service") : DefaultServiceUrl();
  QUrl parsed(url, QUrl::StrictMode);
  // The scheme must be http or https and the host must be non-empty, so "example.com" without a
  // scheme is refused.
  if (!parsed.isValid() || (parsed.scheme() != "http" && parsed.scheme() != "https") || parsed.host().isEmpty()) {
    ArgumentError("the service must be an http or https URL, not '" + url + "'");
  }
  // The URL text as given, not the parsed QUrl, is what goes to ServiceUrlForJob.
  return ServiceUrlForJob(url);
}

CommandLine Parse(const QStringList& arguments, QString& shown) {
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

  // An unknown option or a missing value ends parsing with Qt's own error text.
  if (!parser.parse(arguments)) ArgumentError(parser.errorText());
  if (parser.isSet("help") || parser.isSet("version")) {
    // Help wins when both are given. The empty CommandLine returned is never used, because
    // ParseCommandLine keeps a line only when nothing is to be shown.
    shown = parser.isSet("help")
                ? parser.helpText()
                : QCoreApplication::applicationName() + " " + QCoreApplication::applicationVersion() + "\n";
    return {};
  }

  CommandLine parsed;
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
  parsed.stopGiven = parser.isSet("stop-at-saved");
  // The action check above leaves at most one of these four options set, so no assignment here
  // overwrites another.
  if (parser.isSet("follow")) parsed.following = CommandLine::Following::Follow;
  if (parser.isSet("unfollow")) parsed.following = CommandLine::Following::Unfollow;
  if (parser.isSet("followed")) parsed.following = CommandLine::Following::List;
  if (parser.isSet("followed-ids")) parsed.following = CommandLine::Following::Ids;
  parsed.notify = parser.isSet("notify");
  parsed.settings.writeNfo = parser.isSet("write-nfo");
  parsed.console.json = parser.isSet("json");
  parsed.console.verbose = parser.isSet("verbose");
  // The live line appears only on a terminal, and never with JSON.
  parsed.console.liveProgress = !parsed.console.json && IsTerminal(stdout);
  if (parser.isSet("since")) {
    QDate day = QDate::fromString(parser.value("since"), "yyyy-MM-dd");
    // A date that does not match YYYY-MM-DD, or one whose year is below 100, is refused.
    if (!day.isValid() || day.year() < 100) ArgumentError("--since wants a date as YYYY-MM-DD");
    parsed.console.since = CalendarToDateTime(day.year(), day.month(), day.day());
  }
  parsed.dirGiven = parser.isSet("dir");
  parsed.windowFolder = parser.isSet("window-folder");
  if (parsed.dirGiven && parsed.windowFolder) ArgumentError("--dir and --window-folder name one folder each");
  std::error_code gone;
  // A current folder that was deleted is no error here: only a run that saves below it needs it.
  parsed.runDirectory = parsed.dirGiven ? QStringToPath(parser.value("dir")) : std::filesystem::current_path(gone);
  // An empty --dir value gives an empty path, which is refused.
  if (parsed.dirGiven && parsed.runDirectory.empty()) ArgumentError("--dir wants a folder");
  if (parser.isSet("stop-at-saved")) {
    bool number = false;
    // toInt fails on anything other than a whole number that fits an int, so the text and range
    // errors share one message.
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
    std::optional<std::uint64_t> rate = ParseByteRate(parser.value("limit-rate").toStdString());
    if (!rate) ArgumentError("--limit-rate wants bytes a second, such as 512K or 2M");
    parsed.settings.rateLimit = *rate;
  }
  if (parser.isSet("sleep-requests")) {
    bool number = false;
    double seconds = parser.value("sleep-requests").toDouble(&number);
    // Written as !(in range), so NaN is refused too: every comparison with NaN is false. 1.5
    // seconds becomes 1500 ms through llround.
    if (!number || !(seconds >= 0 && seconds <= 3600)) ArgumentError("--sleep-requests wants seconds from 0 to 3600");
    parsed.settings.pageGap = std::chrono::milliseconds(std::llround(seconds * 1000));
  }
  if (parser.isSet("proxy")) {
    QByteArray proxy = parser.value("proxy").toUtf8();
    // An empty value means "no proxy"; leaving the option out keeps parsed.proxy untouched, which
    // is the system's default.
    if (proxy.isEmpty()) {
      parsed.proxy = ProxyChoice{ProxyChoice::Kind::None, {}};
    } else if (std::optional<std::string> url = CheckedProxyUrl(proxy.toStdString())) {
      parsed.proxy = ProxyChoice{ProxyChoice::Kind::Url, *url};
    } else {
      // Not echoed: a proxy URL may carry a password.
      ArgumentError("--proxy wants a URL such as http://host:port or socks5h://host:port, or \"\"");
    }
  }
  // The service URL is checked for every action that reaches this point, so a bad --service
  // refuses even commands that send no request.
  parsed.settings.serviceUrl = ServiceUrl(parser);
  parsed.settings.runDirectory = parsed.runDirectory;
  // The list actions return before any USER_ID is read. --verify --followed also sets List, so it
  // refuses IDs as well.
  if (parsed.following == CommandLine::Following::List || parsed.following == CommandLine::Following::Ids) {
    if (!parser.positionalArguments().isEmpty() || parser.isSet("batch-file")) {
      ArgumentError(QString(parsed.following == CommandLine::Following::Ids ? "--followed-ids" : "--followed") +
                    " takes no USER_ID");
    }
    return parsed;
  }
  for (const QString& argument : parser.positionalArguments()) {
    std::optional<Text> id = CheckedUserId(ToText(argument));
    if (!id) ArgumentError("USER_ID: " + ToQString(UserIdRuleText()));
    // A repeated ID is dropped and the first one kept: "12 12 7" gives 12 and 7.
    if (std::find(parsed.userIds.begin(), parsed.userIds.end(), *id) == parsed.userIds.end()) {
      parsed.userIds.push_back(*id);
    }
  }
  if (parser.isSet("batch-file")) parsed.batchFile = parser.value("batch-file");
  // --check-followed checks the followed profiles, or the USER_IDs given by the same rule.
  if (parsed.WantsUserIds() && parsed.userIds.empty() && parsed.batchFile.isEmpty()) {
    ArgumentError("a USER_ID is needed");
  }
  return parsed;
}
}  // namespace

bool CommandLine::WantsUserIds() const {
  // IDs are required for --follow and --unfollow, and for runs that take no following action and
  // are not --check-followed: the plain download, --list-archive and --verify alone. --verify
  // --followed sets List and so needs none.
  return following == Following::Follow || following == Following::Unfollow ||
         (following == Following::None && !checkFollowed && !(verify && following == Following::List));
}

ParsedCommandLine ParseCommandLine(const QStringList& arguments) {
  ParsedCommandLine outcome;
  try {
    CommandLine line = Parse(arguments, outcome.shown);
    // When help or version text is set, the line stays empty; main checks shown before line.
    if (outcome.shown.isEmpty()) outcome.line = std::move(line);
  } catch (const Refused& refused) {
    outcome.error = refused.what;
  }
  return outcome;
}

}  // namespace vidlark::cli

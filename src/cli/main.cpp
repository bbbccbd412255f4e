// vidlark-cli: the download job for terminals, scripts and machines without a
// display. Parses the command line, runs one job, and tells its outcome in the
// last line and the exit status.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QUrl>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <thread>

#include "cli/byte_rate.h"
#include "cli/console_window.h"
#include "cli/terminal.h"
#include "job/download_worker.h"
#include "job/save_folders.h"
#include "job/service_url.h"
#include "job/user_id.h"
#include "net/proxy.h"
#include "util/qt_text.h"

namespace {

using namespace vidlark;

constexpr int kFailed = 1;
constexpr int kBadArguments = 2;
constexpr int kSomeVideosFailed = 3;

[[noreturn]] void ArgumentError(const QString& what) {
  std::fprintf(stderr, "vidlark-cli: %s (see --help)\n", qPrintable(what));
  std::exit(kBadArguments);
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
  cli::ConsoleOptions console;
  JobSettings settings;
  std::filesystem::path runDirectory;  // --dir
};

Parsed ParseArguments(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Saves every video that the Vidlark user USER_ID has published as an .MP4 file under\n"
      "DIR/视频保存/USER_ID/, skipping files that already exist.\n"
      "Exit status: 0 when the job finished and every listed video is saved (now or before),\n"
      "3 when it finished but some videos failed, 1 when the job failed or was refused,\n"
      "2 for bad arguments, 130 after Ctrl+C and 143 after SIGTERM.");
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
  parser.addOption({"json", "Print every video and the end as JSON lines (UTF-8)."});
  parser.addOption({"verbose", "Also print each video's media URL."});
  parser.addPositionalArgument("USER_ID", "The user's numeric ID on the service: 1 to 20 digits.");

  if (!parser.parse(arguments)) ArgumentError(parser.errorText());
  if (parser.isSet("help")) parser.showHelp(0);
  if (parser.isSet("version")) parser.showVersion();
  QStringList positional = parser.positionalArguments();
  if (positional.isEmpty()) ArgumentError("a USER_ID is needed");
  if (positional.size() > 1) ArgumentError("one USER_ID only, not also '" + positional[1] + "'");

  Parsed parsed;
  std::optional<Text> userId = CheckedUserId(ToText(positional[0]));
  if (!userId) ArgumentError("USER_ID: " + ToQString(UserIdRuleText()));
  parsed.settings.userId = *userId;
  parsed.console.json = parser.isSet("json");
  parsed.console.verbose = parser.isSet("verbose");
  parsed.console.liveProgress = !parsed.console.json && cli::IsTerminal(stdout);
  if (parser.isSet("since")) {
    QDate day = QDate::fromString(parser.value("since"), "yyyy-MM-dd");
    if (!day.isValid() || day.year() < 100) ArgumentError("--since wants a date as YYYY-MM-DD");
    parsed.console.since = CalendarToDateTime(day.year(), day.month(), day.day());
  }
  parsed.runDirectory = parser.isSet("dir") ? ToPath(parser.value("dir")) : std::filesystem::current_path();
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
  return parsed;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the script engine needs one
  QCoreApplication::setApplicationName("vidlark-cli");
  QCoreApplication::setApplicationVersion(VIDLARK_VERSION);
  cli::InitTerminal();

  Parsed parsed = ParseArguments(QCoreApplication::arguments());
  RunControl control;
  parsed.settings.control = &control;
  cli::ConsoleWindow window(parsed.console, stdout);
  // As mkdir -p would: a new account has no ~/Videos yet. A folder that cannot
  // be made is the job's to report, before it asks anything.
  std::error_code ignored;
  std::filesystem::create_directories(parsed.runDirectory, ignored);
  CreateSaveFolders(parsed.runDirectory, parsed.settings.userId);

  cli::InstallStopSignals();
  std::atomic<bool> done{false};
  JobOutcome outcome = JobOutcome::Cancelled;
  std::thread worker([&] {
    outcome = DownloadWorker(window, parsed.settings);
    done = true;
  });
  // The main thread only watches: signals, and the live line ten times a second.
  while (!done) {
    if (cli::PendingStopSignal() != 0) control.Cancel();
    window.RedrawProgress(cli::TakeContinued());
    for (int i = 0; i < 10 && !done && cli::PendingStopSignal() == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  worker.join();
  window.Finish(outcome);

  if (int signal = cli::PendingStopSignal(); signal != 0 && outcome == JobOutcome::Cancelled) {
    std::fprintf(stderr, "vidlark-cli: interrupted\n");
    return 128 + signal;
  }
  if (outcome != JobOutcome::Finished) return kFailed;
  return window.AnyVideoFailed() ? kSomeVideosFailed : 0;
}

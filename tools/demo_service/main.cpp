// vidlark-demo-service: a local stand-in for the Vidlark service, so that the
// program can be seen working without a network.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <thread>

#include "demo_service.h"

#ifndef _WIN32
#include <pthread.h>
#include <unistd.h>
#endif

namespace {

// Returns fallback when the option is absent; otherwise it parses an int and ends the process with
// status 2 unless it lies in low..high inclusive. For example, --port 70000 is above 65535, so it
// exits, while --port 0 passes. The fallback itself is not range-checked.
int PositiveOption(const QCommandLineParser& parser, const QString& name, int fallback, int low, int high) {
  if (!parser.isSet(name)) return fallback;
  bool ok = false;
  int value = parser.value(name).toInt(&ok);
  if (!ok || value < low || value > high) {
    std::fprintf(stderr, "vidlark-demo-service: --%s wants a number from %d to %d\n", qPrintable(name), low, high);
    std::exit(2);
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
  // Ctrl+C and SIGTERM are taken by a thread of their own with sigwait, so no
  // work is done inside a signal handler.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // The signals are blocked before the application object or any thread exists, because new
  // threads inherit the mask; a thread started earlier could still take SIGINT and end the process
  // by default action.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
#endif
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("vidlark-demo-service");
  QCoreApplication::setApplicationVersion("1.0");

  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Serves a generated Vidlark catalogue on 127.0.0.1 for any user ID (user ID 0 gets the service's error prompt).");
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addOption({"port", "Port to listen on (0: any free port).", "N", "0"});
  parser.addOption({"videos", "Videos in the catalogue.", "N", "50"});
  parser.addOption({"media-kib", "Size of each media file in KiB.", "N", "48"});
  parser.addOption({"media-delay-ms", "Pause between 16 KiB pieces of a media file.", "MS", "0"});
  parser.addOption({"delay-ms", "Wait before every answer, as a distant server would.", "MS", "0"});
  parser.addOption({"rate-kib", "Send each media file at about R KiB/s per connection (0: at once).", "R", "0"});
  parser.addOption({"cut-after-kib",
                    "Close each media answer after N KiB of its body, as a flaky link would (0: never); "
                    "media honour Range, so a client can go on where it broke off.",
                    "N", "0"});
  parser.addOption({"remove",
                    "Leave videos N,M,... (numbered from 1) out of the catalogue, as if their creator had "
                    "deleted them; the others keep their ids.",
                    "N,M,..."});
  parser.addOption({"log", "At the end, write every request's path and query to FILE, one a line.", "FILE"});
  // Using parse rather than process keeps bad-option errors under this tool's prefix and exit
  // status 2.
  if (!parser.parse(QCoreApplication::arguments())) {
    std::fprintf(stderr, "vidlark-demo-service: %s\n", qPrintable(parser.errorText()));
    return 2;
  }
  // showHelp and showVersion end the process, so nothing below runs for them.
  if (parser.isSet("help")) parser.showHelp(0);
  if (parser.isSet("version")) parser.showVersion();
  if (!parser.positionalArguments().isEmpty()) {
    std::fprintf(stderr, "vidlark-demo-service: unexpected argument '%s'\n",
                 qPrintable(parser.positionalArguments().first()));
    return 2;
  }

  vidlark::demo::DemoServiceOptions options;
  options.port = PositiveOption(parser, "port", 0, 0, 65535);
  options.videos = PositiveOption(parser, "videos", 50, 0, 1000000);
  // The cast comes before the multiply, so the product is formed in size_t rather than int; the
  // default 48 gives 49152 bytes.
  options.mediaBytes = static_cast<std::size_t>(PositiveOption(parser, "media-kib", 48, 1, 1 << 20)) * 1024;
  options.mediaPieceDelay = std::chrono::milliseconds(PositiveOption(parser, "media-delay-ms", 0, 0, 60000));
  options.answerDelay = std::chrono::milliseconds(PositiveOption(parser, "delay-ms", 0, 0, 60000));
  options.mediaRateKib = PositiveOption(parser, "rate-kib", 0, 0, 1 << 20);
  // The upper bound 1 << 22 KiB is 4194304 KiB, and times 1024 that is beyond any int, which is
  // why this is multiplied in size_t; 0 is kept as 0.
  options.cutAfterBytes = static_cast<std::size_t>(PositiveOption(parser, "cut-after-kib", 0, 0, 1 << 22)) * 1024;

  if (parser.isSet("remove")) {
    // Empty pieces are skipped, so "3,,7" or a trailing comma is accepted; duplicates and numbers
    // above the video count are not checked here.
    for (const QString& number : parser.value("remove").split(',', Qt::SkipEmptyParts)) {
      bool valid = false;
      int n = number.trimmed().toInt(&valid);
      if (!valid || n < 1) {
        std::fprintf(stderr, "vidlark-demo-service: --remove wants video numbers from 1, such as 3,7\n");
        return 2;
      }
      options.removed.push_back(n);
    }
  }

  vidlark::demo::DemoService service(options);
  // Only after a successful Bind is the base printed, as the single line on stdout; the flush
  // matters because stdout to a pipe is fully buffered and a parent waiting for this line would
  // otherwise stall.
  if (!service.Bind()) {
    std::fprintf(stderr, "vidlark-demo-service: cannot listen on 127.0.0.1:%d\n", options.port);
    return 1;
  }
  std::printf("%s\n", service.base().c_str());
  std::fflush(stdout);

#ifndef _WIN32
  // The stopper captures service and stopSignals by reference, so it must be joined before main
  // leaves this scope.
  std::thread stopper([&] {
    int received = 0;
    sigwait(&stopSignals, &received);
    service.Stop();
  });
  service.Serve();
  // Serve also returns when the listening socket fails; wake the stopper then
  // (every thread blocks the signal, so the stopper's sigwait takes it).
  kill(getpid(), SIGTERM);
  // Joining here also means Stop has finished before the counters and targets are read below.
  stopper.join();
#else
  // No signal thread on Windows; Serve runs until it returns by itself.
  service.Serve();
#endif
  // The log is written only once serving has ended; if the file cannot be opened, it is silently
  // skipped.
  if (parser.isSet("log")) {
    std::FILE* log = std::fopen(qPrintable(parser.value("log")), "w");
    if (log != nullptr) {
      for (const std::string& target : service.targets()) std::fprintf(log, "%s\n", target.c_str());
      std::fclose(log);
    }
  }
  std::fprintf(stderr, "vidlark-demo-service: served %llu requests on %zu connections\n",
               static_cast<unsigned long long>(service.requests()), service.connections());
  // This line appears only when some media went out in pieces.
  if (service.mediaBytesSent() > 0) {
    std::fprintf(stderr, "vidlark-demo-service: sent %llu bytes of pieced media\n",
                 static_cast<unsigned long long>(service.mediaBytesSent()));
  }
  return 0;
}

// vidlark-cli: the download job for terminals, scripts, timers and machines
// without a display. Reads the command line, runs what it asks (see
// cli/actions.h), and tells the outcome in the last lines and the exit status.
#include <QCoreApplication>
#include <cstdio>

#include "cli/actions.h"
#include "cli/options.h"
#include "cli/profile_run.h"
#include "cli/terminal.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the script engine needs one
  QCoreApplication::setApplicationName("vidlark-cli");
  QCoreApplication::setApplicationVersion(VIDLARK_VERSION);
  vidlark::cli::InitTerminal();

  const vidlark::cli::ParsedCommandLine parsed = vidlark::cli::ParseCommandLine(QCoreApplication::arguments());
  if (!parsed.shown.isEmpty()) {
    std::fputs(parsed.shown.toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (!parsed.line) {
    std::fprintf(stderr, "vidlark-cli: %s (see --help)\n", parsed.error.toLocal8Bit().constData());
    return vidlark::cli::kBadArguments;
  }
  return vidlark::cli::RunCommandLine(*parsed.line);
}

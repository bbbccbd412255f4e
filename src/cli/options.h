// vidlark-cli's command line as a value: what to do, for whom, and with which
// settings. Reading it has no side effect: nothing is printed, read, set or
// ended here; main() says what the outcome says.
#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <vector>

#include "cli/console_window.h"
#include "job/download_worker.h"
#include "net/proxy.h"
#include "util/text.h"

namespace vidlark::cli {

struct CommandLine {
  ConsoleOptions console;              // of every profile, but for its user ID
  JobSettings settings;                // of every profile, but for its user ID and folder
  std::filesystem::path runDirectory;  // --dir, else the current folder (empty when that is gone)
  bool dirGiven = false;               // --dir was given
  // The options given, which win over the window's settings in a check of the followed profiles.
  bool jobsGiven = false;
  bool rateGiven = false;
  bool gapGiven = false;
  bool stopGiven = false;
  std::optional<ProxyChoice> proxy;  // --proxy ("" is none)
  bool checkFollowed = false;        // --check-followed
  bool windowFolder = false;         // --window-folder
  bool full = false;                 // --full
  // Checked, each once, in the order given; those of --batch-file are read by the run.
  std::vector<Text> userIds;
  QString batchFile;  // --batch-file ("-": standard input); empty: none
  bool listArchive = false;
  bool verify = false;  // --verify: of the IDs given, or with --followed of the followed ones
  bool repair = false;  // --repair, with --verify
  bool notify = false;
  // --follow, --unfollow, --followed or --followed-ids: the list in the settings file, no job.
  enum class Following { None, Follow, Unfollow, List, Ids } following = Following::None;

  // Whether the run needs USER_IDs (on the line or in a batch file).
  bool WantsUserIds() const;
};

struct ParsedCommandLine {
  std::optional<CommandLine> line;  // what to do, when the line is good
  QString error;                    // why not, for "vidlark-cli: <error> (see --help)"; exit 2
  QString shown;                    // --help or --version: the text to print; exit 0
};

ParsedCommandLine ParseCommandLine(const QStringList& arguments);

}  // namespace vidlark::cli

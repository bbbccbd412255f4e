// Runs vidlark-cli as its own process, as a script or a terminal would, with a
// UTF-8 locale, and gathers what it printed.
#pragma once

#include <QProcess>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vidlark::testing {

struct CliResult {
  int exitCode = -1;
  std::string out;  // UTF-8
  std::string err;
  std::vector<std::string> lines;  // of stdout
};

// Starts the runner; the caller waits or signals it.
void StartCli(QProcess& process, const QStringList& arguments, const std::filesystem::path& workingFolder = {},
              const QStringList& extraEnvironment = {});
CliResult FinishCli(QProcess& process, std::chrono::milliseconds timeout = std::chrono::seconds(60));
CliResult RunCli(const QStringList& arguments, const std::filesystem::path& workingFolder = {},
                 const QStringList& extraEnvironment = {});
// A copy of vidlark-cli in `folder`: a portable copy, which keeps its settings
// file (vidlark.ini) beside itself. Returns the copy's path.
std::filesystem::path CopyCliInto(const std::filesystem::path& folder);
// Starts a copy made by CopyCliInto; the caller waits with FinishCli.
void StartCliCopy(QProcess& process, const std::filesystem::path& program, const QStringList& arguments,
                  const QStringList& extraEnvironment = {});
// Runs a copy made by CopyCliInto.
CliResult RunCliCopy(const std::filesystem::path& program, const QStringList& arguments,
                     const QStringList& extraEnvironment = {});

// Runs `program` on a pseudo-terminal of its own, as a user at a terminal
// would, and returns all it wrote there (stdout and stderr, as the terminal
// got them), or nullopt when it did not end within the limit.
std::optional<std::string> RunOnTerminal(const std::filesystem::path& program, const QStringList& arguments);

QString PathArgument(const std::filesystem::path& path);

}  // namespace vidlark::testing

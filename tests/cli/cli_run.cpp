#include "cli/cli_run.h"

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QProcessEnvironment>
#include <cerrno>
#include <sstream>

#include "support/proxy_environment.h"

namespace vidlark::testing {

namespace {

void Start(QProcess& process, const QString& program, const QStringList& arguments,
           const std::filesystem::path& workingFolder, const QStringList& extraEnvironment) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("LC_ALL", "C.UTF-8");
  environment.remove("VIDLARK_SERVICE_URL");
  for (const char* name : kProxyVariables) environment.remove(name);
  for (const QString& pair : extraEnvironment) environment.insert(pair.section('=', 0, 0), pair.section('=', 1));
  process.setProcessEnvironment(environment);
  if (!workingFolder.empty()) process.setWorkingDirectory(PathArgument(workingFolder));
  process.start(program, arguments);
  process.waitForStarted();
}

}  // namespace

void StartCli(QProcess& process, const QStringList& arguments, const std::filesystem::path& workingFolder,
              const QStringList& extraEnvironment) {
  Start(process, VIDLARK_CLI_PATH, arguments, workingFolder, extraEnvironment);
}

std::filesystem::path CopyCliInto(const std::filesystem::path& folder) {
  const std::filesystem::path copy = folder / "vidlark-cli";
  std::filesystem::copy_file(VIDLARK_CLI_PATH, copy, std::filesystem::copy_options::overwrite_existing);
  return copy;
}

void StartCliCopy(QProcess& process, const std::filesystem::path& program, const QStringList& arguments,
                  const QStringList& extraEnvironment) {
  Start(process, PathArgument(program), arguments, program.parent_path(), extraEnvironment);
}

CliResult RunCliCopy(const std::filesystem::path& program, const QStringList& arguments,
                     const QStringList& extraEnvironment) {
  QProcess process;
  StartCliCopy(process, program, arguments, extraEnvironment);
  return FinishCli(process);
}

CliResult FinishCli(QProcess& process, std::chrono::milliseconds timeout) {
  CliResult result;
  // One that has ended already (its end seen in the events) has nothing more to wait for.
  if (process.state() != QProcess::NotRunning && !process.waitForFinished(static_cast<int>(timeout.count()))) {
    process.kill();
    process.waitForFinished();
    return result;
  }
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = process.readAllStandardOutput().toStdString();
  result.err = process.readAllStandardError().toStdString();
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) result.lines.push_back(line);
  return result;
}

CliResult RunCli(const QStringList& arguments, const std::filesystem::path& workingFolder,
                 const QStringList& extraEnvironment) {
  QProcess process;
  StartCli(process, arguments, workingFolder, extraEnvironment);
  return FinishCli(process);
}

std::optional<std::string> RunOnTerminal(const std::filesystem::path& program, const QStringList& arguments) {
  std::vector<QByteArray> words{QFile::encodeName(PathArgument(program))};
  for (const QString& argument : arguments) words.push_back(argument.toUtf8());
  std::vector<char*> argv;
  for (QByteArray& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) return std::nullopt;
  if (child == 0) {
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("VIDLARK_SERVICE_URL");
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::string written;
  char buffer[4096];
  // Until the terminal's other side is closed (EIO once the program has ended).
  for (;;) {
    const ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got > 0) {
      written.append(buffer, static_cast<size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(terminal);
  int status = 0;
  waitpid(child, &status, 0);
  return written;
}

QString PathArgument(const std::filesystem::path& path) {
  std::u8string utf8 = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()), static_cast<qsizetype>(utf8.size()));
}

}  // namespace vidlark::testing

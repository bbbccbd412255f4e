#include "cli/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include "util/code_page.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#endif

namespace vidlark::cli {
namespace {

volatile std::sig_atomic_t stopSignal = 0;
volatile std::sig_atomic_t continued = 0;

#ifndef _WIN32
std::string terminalCodeset = "UTF-8";

void OnStop(int signal) { stopSignal = signal; }
void OnContinue(int) { continued = 1; }

bool IsUtf8(const std::string& codeset) { return codeset == "UTF-8" || codeset == "utf8" || codeset == "UTF8"; }
#endif

// UTF-8 with every control character (C0, DEL, C1) written as "\xHH": a
// name or a label may hold an escape sequence or a line break, which the
// terminal would otherwise act on (a forged line, a changed title).
std::string ControlsShown(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  char code[8];
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    const auto byte = static_cast<unsigned char>(utf8[at]);
    const bool c1 = byte == 0xC2 && at + 1 < utf8.size() && static_cast<unsigned char>(utf8[at + 1]) >= 0x80 &&
                    static_cast<unsigned char>(utf8[at + 1]) <= 0x9F;
    if (byte < 0x20 || byte == 0x7F) {
      std::snprintf(code, sizeof code, "\\x%02X", byte);
      out += code;
    } else if (c1) {
      std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned char>(utf8[++at]));
      out += code;
    } else {
      out.push_back(utf8[at]);
    }
  }
  return out;
}

}  // namespace

#ifndef _WIN32

void InitTerminal() {
  std::setlocale(LC_CTYPE, "");
  if (const char* codeset = nl_langinfo(CODESET); codeset != nullptr && *codeset != '\0') terminalCodeset = codeset;
}

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

int TerminalColumns(std::FILE* stream) {
  winsize size{};
  if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

std::string ToTerminalText(const Text& text) {
  std::string utf8 = ControlsShown(GbkToUtf8(text));
  if (IsUtf8(terminalCodeset)) return utf8;
  // Control characters are single bytes in code page 936 as in UTF-8: the escaped text converts back whole.
  if (terminalCodeset == "GBK" || terminalCodeset == "GB18030" || terminalCodeset == "CP936") return Utf8ToGbk(utf8);
  // Any other terminal: what its encoding cannot hold becomes "?".
  return Utf8ToCodeset(utf8, terminalCodeset.c_str()).value_or(utf8);
}

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = &OnStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  struct sigaction resume {};
  resume.sa_handler = &OnContinue;
  sigemptyset(&resume.sa_mask);
  resume.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &resume, nullptr);
}

#else  // Windows: not built here; the same behaviour through the console API.

namespace {
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    stopSignal = SIGINT;
    return TRUE;
  }
  if (event == CTRL_CLOSE_EVENT) {
    stopSignal = SIGTERM;
    return TRUE;
  }
  return FALSE;
}
}  // namespace

void InitTerminal() { SetConsoleOutputCP(CP_UTF8); }

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

int TerminalColumns(std::FILE*) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
    return info.srWindow.Right - info.srWindow.Left + 1;
  }
  return 80;
}

std::string ToTerminalText(const Text& text) { return ControlsShown(GbkToUtf8(text)); }

void InstallStopSignals() { SetConsoleCtrlHandler(&OnConsoleEvent, TRUE); }

#endif

int PendingStopSignal() { return stopSignal; }

bool TakeContinued() {
  if (continued == 0) return false;
  continued = 0;
  return true;
}

}  // namespace vidlark::cli

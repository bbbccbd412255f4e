// What the console runner needs of the terminal and of the process's signals,
// and nothing more: the one place where the platforms differ for it.
#pragma once

#include <cstdio>
#include <string>

#include "util/text.h"

namespace vidlark::cli {

// Takes the user's locale for the terminal's encoding; call once at start.
void InitTerminal();
bool IsTerminal(std::FILE* stream);
// Columns of the terminal behind `stream`; 80 when it cannot be told.
int TerminalColumns(std::FILE* stream);
// A code page 936 text in the terminal's encoding (characters it cannot hold
// become "?"), with its control characters shown as "\xHH", never acted on.
std::string ToTerminalText(const Text& text);

// Ctrl+C and SIGTERM are recorded, not acted on: the handlers only store the
// signal's number. Returns 0 until one has arrived.
void InstallStopSignals();
int PendingStopSignal();
// True once after the process was continued from a stop (Ctrl+Z, then fg).
bool TakeContinued();

}  // namespace vidlark::cli

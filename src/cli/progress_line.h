// The one live line that shows the downloads under way on a terminal: bytes,
// share, rate and time left.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace vidlark::cli {

// "1.5 MiB", "312 KiB", "900 B".
std::string FormatBytes(std::uint64_t bytes);

// The downloads under way, summed.
struct ProgressFigures {
  std::uint64_t received = 0;                // by all of them
  std::uint64_t knownReceived = 0;           // by those whose size is known
  std::uint64_t knownTotal = 0;              // the sizes of those
  std::chrono::duration<double> elapsed{0};  // since the first began
  // Of `received` and `knownReceived`, what resumed downloads held before
  // they started: no part of the rate.
  std::uint64_t resumed = 0;
  std::uint64_t knownResumed = 0;
};

// "[3] 3.2 MiB / 12.0 MiB  26%  1.1 MiB/s  0:08 left" when every size is
// known; with some unknown the total is left out and the share and time left
// are those of the known ones ("[3] 3.2 MiB  26%  1.1 MiB/s  0:08 left"); with
// none known "[3] 3.2 MiB  1.1 MiB/s". Cut to `columns` so that it never wraps.
// `slowed`: a server asked the job to slow down, and the line ends saying so.
std::string FormatProgressLine(std::int32_t row, const ProgressFigures& figures, int columns, bool slowed = false);

}  // namespace vidlark::cli

/*
 * Builds the live download line from summed figures: sizes in binary units, the share and time
 * left of downloads of known size, and the rate. FormatProgressLine is plain formatting over its
 * arguments, cut to the terminal's width.
 */
#include "cli/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vidlark::cli {

// Each unit starts at a power of 1024, e.g. 1572864 bytes is "1.5 MiB".
std::string FormatBytes(std::uint64_t bytes) {
  char text[32];
  if (bytes < 1024) {
    std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
  } else if (bytes < 1024ULL * 1024) {
    std::snprintf(text, sizeof text, "%.0f KiB", static_cast<double>(bytes) / 1024);
  } else if (bytes < 1024ULL * 1024 * 1024) {
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024 * 1024));
  } else {
    std::snprintf(text, sizeof text, "%.2f GiB", static_cast<double>(bytes) / (1024.0 * 1024 * 1024));
  }
  return text;
}

std::string FormatProgressLine(std::int32_t row, const ProgressFigures& figures, int columns, bool slowed) {
  double seconds = figures.elapsed.count();
  // Resumed bytes are not part of the rate, and under 50 ms elapsed gives 0 rather than a huge
  // figure.
  double rate = seconds > 0.05 ? static_cast<double>(figures.received - figures.resumed) / seconds : 0;
  // Rows are shown counted from 1.
  std::string line = "[" + std::to_string(row + 1) + "] " + FormatBytes(figures.received);
  // The total is shown only when every received byte belongs to a download of known size.
  const bool allKnown = figures.knownTotal > 0 && figures.knownReceived == figures.received;
  if (allKnown) line += " / " + FormatBytes(figures.knownTotal);
  // E.g. 3 MiB of a known 12 MiB gives 25%.
  if (figures.knownTotal > 0) line += "  " + std::to_string(figures.knownReceived * 100 / figures.knownTotal) + "%";
  if (rate > 0) line += "  " + FormatBytes(static_cast<std::uint64_t>(rate)) + "/s";
  if (figures.knownReceived > 0 && figures.knownTotal > figures.knownReceived && seconds > 0.05) {
    // At the pace the known downloads have kept so far.
    double knownRate = static_cast<double>(figures.knownReceived - figures.knownResumed) / seconds;
    if (knownRate > 0) {
      // E.g. 9 MiB left at 1 MiB/s gives 9 seconds, "0:09 left".
      long long left = std::llround(static_cast<double>(figures.knownTotal - figures.knownReceived) / knownRate);
      char text[32];
      std::snprintf(text, sizeof text, "  %lld:%02lld left", left / 60, left % 60);
      line += text;
    }
  }
  if (slowed) line += "  (one at a time: the server asked to slow down)";
  // Cut to one less than the width so the last column stays empty and the line never wraps; a
  // width of 1 or less is not cut.
  if (columns > 1 && static_cast<int>(line.size()) >= columns) line.resize(static_cast<size_t>(columns - 1));
  return line;
}

}  // namespace vidlark::cli

#include "cli/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vidlark::cli {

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

std::string FormatProgressLine(std::int32_t row, std::uint64_t received, std::optional<std::uint64_t> total,
                               std::chrono::duration<double> elapsed, int columns) {
  double seconds = elapsed.count();
  double rate = seconds > 0.05 ? static_cast<double>(received) / seconds : 0;
  std::string line = "[" + std::to_string(row + 1) + "] " + FormatBytes(received);
  if (total && *total > 0) {
    std::uint64_t whole = std::max(*total, received);
    line += " / " + FormatBytes(whole);
    line += "  " + std::to_string(received * 100 / whole) + "%";
  }
  if (rate > 0) line += "  " + FormatBytes(static_cast<std::uint64_t>(rate)) + "/s";
  if (total && rate > 0 && *total > received) {
    long long left = std::llround(static_cast<double>(*total - received) / rate);
    char text[32];
    std::snprintf(text, sizeof text, "  %lld:%02lld left", left / 60, left % 60);
    line += text;
  }
  if (columns > 1 && static_cast<int>(line.size()) >= columns) line.resize(static_cast<size_t>(columns - 1));
  return line;
}

}  // namespace vidlark::cli

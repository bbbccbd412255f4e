// The one live line that shows the current download on a terminal: bytes,
// share, rate and time left.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vidlark::cli {

// "1.5 MiB", "312 KiB", "900 B".
std::string FormatBytes(std::uint64_t bytes);

// "  3.2 MiB / 12.0 MiB  26%  1.1 MiB/s  0:08 left", or without a known total
// "  3.2 MiB  1.1 MiB/s"; cut to `columns` so that it never wraps.
std::string FormatProgressLine(std::int32_t row, std::uint64_t received, std::optional<std::uint64_t> total,
                               std::chrono::duration<double> elapsed, int columns);

}  // namespace vidlark::cli

// A rate as curl's --limit-rate takes it: bytes a second, with K, M or G
// (either case) for 1024, 1024² or 1024³ of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vidlark::cli {

// Nothing for text that is no such rate, for 0, and for rates past a few TiB a second.
std::optional<std::uint64_t> ParseByteRate(std::string_view text);

}  // namespace vidlark::cli

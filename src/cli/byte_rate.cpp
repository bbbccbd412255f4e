/*
 * Turns a rate such as "512K" into bytes a second: digits with an optional K, M or G suffix,
 * shifted left by 10, 20 or 30.
 */
#include "cli/byte_rate.h"

#include <charconv>

namespace vidlark::cli {

std::optional<std::uint64_t> ParseByteRate(std::string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned shift = 0;
  switch (text.back()) {
    case 'k':
    case 'K': shift = 10; break;
    case 'm':
    case 'M': shift = 20; break;
    case 'g':
    case 'G': shift = 30; break;
    default: break;
  }
  if (shift > 0) text.remove_suffix(1);
  // Only digits are accepted, so signs, spaces and decimals fail; "2M" leaves "2", which becomes 2
  // << 20 = 2097152.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint64_t number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The bound (2^42 >> shift) keeps the shifted result at or below 2^42, so the shift can never
  // overflow.
  if (error != std::errc() || number == 0 || number > (std::uint64_t{1} << 42) >> shift) return std::nullopt;
  return number << shift;
}

}  // namespace vidlark::cli

// Splits one fuzzer input into several texts at 0xFF bytes, so that one
// input can drive a routine with more than one argument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vidlark::fuzz {

inline std::vector<std::string> Pieces(const std::uint8_t* data, std::size_t size, std::size_t count) {
  std::vector<std::string> pieces(count);
  std::size_t current = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF && current + 1 < count) {
      ++current;
      continue;
    }
    pieces[current].push_back(static_cast<char>(data[i]));
  }
  return pieces;
}

}  // namespace vidlark::fuzz

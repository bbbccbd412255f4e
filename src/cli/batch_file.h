// The user IDs of --batch-file: one a line, blanks around an ID trimmed, empty
// lines and lines that begin with "#" skipped.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vidlark::cli {

// A batch file larger than this is no list of IDs that anybody wrote.
inline constexpr std::size_t kMaxBatchFileBytes = std::size_t{1} << 20;

struct BatchLine {
  int number = 0;  // from 1, for messages
  std::string id;  // as written, trimmed; checked by the caller
};

std::vector<BatchLine> BatchFileIds(std::string_view content);

// The content of `file`, or of standard input; nothing, with `error` set,
// when it cannot be read or is larger than kMaxBatchFileBytes.
std::optional<std::string> ReadBatchFile(const std::filesystem::path& file, std::string& error);
std::optional<std::string> ReadBatchInput(std::istream& in, std::string& error);

}  // namespace vidlark::cli

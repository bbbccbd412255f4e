/*
 * Reads a batch file, or any stream, into memory under a size cap, then splits it into the user
 * IDs it lists, each with its line number. ReadBatchFile refuses a folder or a path that will not
 * open and hands the stream to ReadBatchInput; BatchFileIds then walks the content line by line.
 */
#include "cli/batch_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <istream>

namespace vidlark::cli {
namespace {

constexpr std::string_view kBlanks = " \t\r\f\v";

}  // namespace

std::optional<std::string> ReadBatchInput(std::istream& in, std::string& error) {
  std::string content;
  char chunk[16 * 1024];
  // read() fails on the last short chunk, but gcount() still holds its bytes, so the loop keeps
  // going until a read returns nothing. The cap is checked after each chunk, so at most one chunk
  // past it is ever held.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    content.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (content.size() > kMaxBatchFileBytes) {
      error = "larger than " + std::to_string(kMaxBatchFileBytes >> 20) + " MiB";
      return std::nullopt;
    }
  }
  if (in.bad()) {
    error = "cannot be read";
    return std::nullopt;
  }
  return content;
}

std::vector<BatchLine> BatchFileIds(std::string_view content) {
  std::vector<BatchLine> ids;
  int number = 0;
  while (!content.empty()) {
    std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
    // Skipped lines are still counted, so each number matches the file's own lines.
    ++number;
    std::size_t first = line.find_first_not_of(kBlanks);
    // '\r' counts as blank, so lines ending in CRLF trim the same way as LF lines.
    if (first == std::string_view::npos || line[first] == '#') continue;
    line = line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
    ids.push_back({number, std::string(line)});
  }
  return ids;
}

std::optional<std::string> ReadBatchFile(const std::filesystem::path& file, std::string& error) {
  std::error_code ignored;
  if (std::filesystem::is_directory(file, ignored)) {
    error = "a folder, not a file";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    // errno describes why the failed open failed.
    error = std::strerror(errno);
    return std::nullopt;
  }
  return ReadBatchInput(in, error);
}

}  // namespace vidlark::cli

// What a user sees in a folder of videos: the names of its entries, as UTF-8
// and sorted, without the job's own bookkeeping (the archive and the lock).
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace vidlark::testing {

inline std::vector<std::string> FileNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    std::u8string name = entry.path().filename().u8string();
    std::string utf8(name.begin(), name.end());
    if (utf8 == ".vidlark-archive" || utf8 == ".vidlark.lock") continue;
    names.push_back(std::move(utf8));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vidlark::testing

#include "job/save_folders.h"

#include <system_error>

#include "util/code_page.h"
#include "util/file_path.h"

namespace vidlark {

bool IsDirectory(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

namespace {

Text SaveFolderName() { return Local("视频保存"); }

}  // namespace

std::filesystem::path SaveFolder(const std::filesystem::path& runDirectory) {
  return PathUnder(runDirectory, SaveFolderName());
}

std::filesystem::path UserFolder(const std::filesystem::path& runDirectory, const Text& userId) {
  return PathUnder(runDirectory, SaveFolderName() + kPathSeparator + userId);
}

void CreateSaveFolders(const std::filesystem::path& runDirectory, const Text& userId) {
  for (const std::filesystem::path& folder : {SaveFolder(runDirectory), UserFolder(runDirectory, userId)}) {
    std::error_code ignored;
    if (!IsDirectory(folder)) std::filesystem::create_directory(folder, ignored);
  }
}

}  // namespace vidlark

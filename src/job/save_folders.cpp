#include "job/save_folders.h"

#include <system_error>

#include "util/code_page.h"
#include "util/file_path.h"

namespace vidlark {

bool IsDirectory(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

void CreateSaveFolders(const std::filesystem::path& runDirectory, const Text& userId) {
  const Text saveFolder = Local("视频保存");
  for (const Text& relative : {saveFolder, saveFolder + kPathSeparator + userId}) {
    std::filesystem::path folder = PathUnder(runDirectory, relative);
    std::error_code ignored;
    if (!IsDirectory(folder)) std::filesystem::create_directory(folder, ignored);
  }
}

}  // namespace vidlark

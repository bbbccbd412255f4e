/*
 * Builds save folder paths under the run directory, probes whether a folder takes writes, and
 * creates missing folders. TryWriteIn checks the folder's status, then creates and removes a
 * randomly named hidden file and returns the first error met. CreateSaveFolders visits the top
 * folder before the user's, as each creation makes one level only.
 */
#include "job/save_folders.h"

#include <cstdio>
#include <random>
#include <system_error>

#include "job/file_sink.h"
#include "util/code_page.h"
#include "util/file_path.h"

namespace vidlark {

bool IsDirectory(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

std::error_code TryWriteIn(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(OpenablePath(folder), error);
  // Checked before the error code, so a missing folder reports no_such_file_or_directory.
  if (status.type() == std::filesystem::file_type::not_found) {
    return std::make_error_code(std::errc::no_such_file_or_directory);
  }
  if (error) return error;
  if (status.type() != std::filesystem::file_type::directory) return std::make_error_code(std::errc::not_a_directory);
  // One engine per thread, seeded once; the random suffix makes a clash with an existing file or
  // another probe unlikely.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char name[48];
  std::snprintf(name, sizeof name, ".vidlark-write-check-%016llx", static_cast<unsigned long long>(random()));
  const std::filesystem::path probe = folder / name;
  {
    FileSink file(OpenablePath(probe));
    if (!file.IsOpen()) return {file.Error(), std::system_category()};
  }
  // A probe that cannot be removed makes the result an error.
  std::filesystem::remove(OpenablePath(probe), error);
  return error;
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

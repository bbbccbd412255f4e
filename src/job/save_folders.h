// The save folders below the run directory: "视频保存" and, inside it, one
// folder per user ID. Front-ends make sure of them at each start; the job
// itself creates no folder.
#pragma once

#include <filesystem>
#include <system_error>

#include "util/text.h"

namespace vidlark {

// "<runDirectory>/视频保存", where every user's folder lies.
std::filesystem::path SaveFolder(const std::filesystem::path& runDirectory);

// The user's folder: "<runDirectory>/视频保存/<userId>", the user ID taken as
// typed (a separator in it names a deeper folder).
std::filesystem::path UserFolder(const std::filesystem::path& runDirectory, const Text& userId);

// Creates a file in the folder and removes it again: tried, not guessed from
// rights (a read-only mount, a full quota, a folder that is not there). No
// error when it worked.
std::error_code TryWriteIn(const std::filesystem::path& folder);

// True only when the path names an existing directory.
bool IsDirectory(const std::filesystem::path& path);

// Creates "视频保存" and "视频保存/<userId>" where missing, one level each: a
// user ID holding a separator names a deeper folder, whose creation then fails
// unless its parent exists. The outcome is not looked at; files that then
// cannot be written show their failure in their rows.
void CreateSaveFolders(const std::filesystem::path& runDirectory, const Text& userId);

}  // namespace vidlark

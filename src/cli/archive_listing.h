// --list-archive: what the archive of a user's folder holds, newest first,
// read without any request and without the folder's lock (a job may be
// running there).
#pragma once

#include <cstdio>
#include <filesystem>

#include "util/text.h"

namespace vidlark::cli {

// One line per archived video under a heading for the profile; with `json`,
// one JSON object per archived video and nothing else.
void PrintArchive(const Text& userId, const std::filesystem::path& userFolder, bool json, std::FILE* out);

}  // namespace vidlark::cli

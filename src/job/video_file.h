// Storing one media download as a file: the body goes to a temporary file
// beside the final one and gets the final name only once it is complete, so no
// run, crash or full disk ever leaves a truncated file under a video's name.
#pragma once

#include <filesystem>

#include "net/media_download.h"
#include "util/run_control.h"
#include "util/text.h"

namespace vidlark {

enum class SaveOutcome {
  Saved,
  Failed,
  Cancelled,
};

struct SaveResult {
  SaveOutcome outcome = SaveOutcome::Failed;
  // A failure the retry policy counts as passing (no answer, a 5xx, a cut
  // body); a failure of our own (the disk, an empty URL) never is.
  bool worthAnotherTry = false;
};

// Downloads `url` into `finalPath`. On anything but a complete, non-empty 2xx
// body nothing is left behind under either name.
SaveResult SaveMediaFile(const Text& url, const std::filesystem::path& finalPath, const MediaDownloadSettings& settings,
                         const RunControl& control);

// True when a file or folder of that name exists.
bool FileExists(const std::filesystem::path& path);

// Removes the temporary files that an earlier run, killed mid-download, left
// in `folder`: only names of the program's own form (".vidlark-<16 hex>.part").
void RemoveLeftoverTemporaryFiles(const std::filesystem::path& folder);

}  // namespace vidlark

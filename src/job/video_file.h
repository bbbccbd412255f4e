// Storing one media download as a file: the body goes to a temporary file
// beside the final one and gets the final name only once it is complete, so no
// run, crash or full disk ever leaves a truncated file under a video's name.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "job/failure_reason.h"
#include "job/partial_file.h"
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
  // The disk (or the user's quota) is full: no later file will fare better.
  bool diskFull = false;
  std::uint64_t size = 0;   // of the saved file
  std::string sha256;       // of the saved file's content, as it streamed to the disk
  std::int32_t status = 0;  // of the last answer; 0 without one
  // The try left more of the file to go on from than it found: the next try
  // follows at once and is not counted as one of the video's few.
  bool madeProgress = false;
  std::optional<std::chrono::seconds> retryAfter;  // what the media server asked for
  FailureReason reason;                            // why it failed
};

// Downloads `url` into `finalPath` in one try, going on from what `partial`
// holds when the server can continue the same file. On anything but a
// complete, non-empty 2xx body nothing is left under the final name; the
// partial file decides whether it stays for a later try or run. A saved file's
// data is on the disk before it gets its name, and carries `modifiedAt` (Unix
// seconds) as its modification time when one is given. The name is durable
// once the folder is flushed: the caller's, so that one flush covers the
// names of many files.
SaveResult SaveMediaFile(const Text& url, PartialFile& partial, const std::filesystem::path& finalPath,
                         const MediaDownloadSettings& settings, const RunControl& control,
                         std::optional<std::int64_t> modifiedAt = std::nullopt);
// The same from a fresh temporary file that is never kept.
SaveResult SaveMediaFile(const Text& url, const std::filesystem::path& finalPath, const MediaDownloadSettings& settings,
                         const RunControl& control, std::optional<std::int64_t> modifiedAt = std::nullopt);

// True when a file or folder of that name exists.
bool FileExists(const std::filesystem::path& path);

}  // namespace vidlark

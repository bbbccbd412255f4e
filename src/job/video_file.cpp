#include "job/video_file.h"

#include <random>
#include <system_error>

#include "job/file_sink.h"
#include "job/mp4_boxes.h"
#include "job/retry_policy.h"
#include "util/file_path.h"

namespace vidlark {
namespace {

constexpr std::string_view kTemporaryPrefix = ".vidlark-";
constexpr std::string_view kTemporarySuffix = ".part";

// A short name of its own in the same folder: the final name may already be
// near the file system's length limit, so nothing is appended to it.
std::filesystem::path TemporaryPathBeside(const std::filesystem::path& finalPath) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char name[40];
  std::snprintf(name, sizeof name, ".vidlark-%016llx.part", static_cast<unsigned long long>(random()));
  return finalPath.parent_path() / name;
}

bool IsOwnTemporaryName(const std::string& name) {
  if (name.size() != kTemporaryPrefix.size() + 16 + kTemporarySuffix.size()) return false;
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return false;
  for (size_t i = kTemporaryPrefix.size(); i < kTemporaryPrefix.size() + 16; ++i) {
    char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The temporary file of one download: removed on every way out unless it was
// given its final name.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!kept_) {
      std::error_code ignored;
      std::filesystem::remove(path_, ignored);
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // No error once the file has its final name.
  std::error_code RenameTo(const std::filesystem::path& finalPath) {
    std::error_code error;
    std::filesystem::rename(path_, finalPath, error);
    kept_ = !error;
    return error;
  }

 private:
  std::filesystem::path path_;
  bool kept_ = false;
};

SaveResult Outcome(SaveOutcome outcome) {
  SaveResult result;
  result.outcome = outcome;
  return result;
}

}  // namespace

bool FileExists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(OpenablePath(path), error);
}

void RemoveLeftoverTemporaryFiles(const std::filesystem::path& folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::u8string name = it->path().filename().u8string();
    if (!IsOwnTemporaryName(std::string(name.begin(), name.end()))) continue;
    std::error_code ignored;
    if (it->is_regular_file(ignored)) std::filesystem::remove(it->path(), ignored);
  }
}

SaveResult SaveMediaFile(const Text& url, const std::filesystem::path& finalPath, const MediaDownloadSettings& settings,
                         const RunControl& control, std::optional<std::int64_t> modifiedAt) {
  auto failed = [](FailureReason reason) {
    SaveResult result = Outcome(SaveOutcome::Failed);
    result.reason = std::move(reason);
    return result;
  };
  // A failure of the disk, not the network: another try would not help.
  auto diskFailure = [&failed](int error) {
    FailureReason reason = FailureReason::Of(FailureReason::Kind::WriteFailed);
    reason.systemError = error;
    SaveResult result = failed(reason);
    result.diskFull = IsOutOfSpace(error);
    return result;
  };
  if (url.empty()) return failed(FailureReason::Of(FailureReason::Kind::NoMediaUrl));
  TemporaryFile temporary(TemporaryPathBeside(finalPath));
  FileSink file(OpenablePath(temporary.path()));
  if (!file.IsOpen()) return diskFailure(file.Error());
  MediaDownloadResult result;
  {
    std::ostream out(&file);
    result = DownloadMedia(url, out, settings, &control);
  }
  if (result.outcome == MediaDownloadOutcome::Cancelled) return Outcome(SaveOutcome::Cancelled);
  if (file.Error() != 0) return diskFailure(file.Error());
  FailureReason cutShort = FailureReason::Of(FailureReason::Kind::CutShort);
  cutShort.received = result.bytesWritten;
  cutShort.expected = result.lengthAnnounced ? result.announcedLength : 0;
  if (result.outcome != MediaDownloadOutcome::Complete) {
    // Not complete: no answer, an error status, or a 2xx body that broke off.
    FailureReason reason;
    if (result.status >= 200 && result.status <= 299) {
      reason = cutShort;
    } else if (result.status != 0) {
      reason = FailureReason::Of(FailureReason::Kind::HttpStatus);
      reason.status = result.status;
    } else {
      reason = FailureReason::Of(FailureReason::Kind::NoAnswer);
      reason.noAnswer = result.failure;
    }
    SaveResult incomplete = failed(reason);
    incomplete.worthAnotherTry = WorthAnotherTry(AttemptResult{result.status, false, result.retryAfter});
    incomplete.retryAfter = result.retryAfter;
    return incomplete;
  }
  // An empty body is no video either: storing it would make later runs skip it for ever.
  if (result.bytesWritten == 0) return failed(FailureReason::Of(FailureReason::Kind::EmptyFile));
  // Without an announced length a closed connection ends the body, whole or
  // cut: an MP4 file tells which by its boxes.
  if (!result.lengthAnnounced && CheckMp4Boxes(temporary.path()) == Mp4Check::Truncated) {
    SaveResult truncated = failed(cutShort);
    truncated.worthAnotherTry = true;
    return truncated;
  }
  if (modifiedAt) SetModificationTime(temporary.path(), *modifiedAt);
  // On the disk before it has its name: after a power cut a file under a
  // video's name is whole, never empty or cut, as later runs would skip it.
  if (!file.SyncToDisk() || !file.Close()) return diskFailure(file.Error());
  if (std::error_code error = temporary.RenameTo(OpenablePath(finalPath))) return diskFailure(error.value());
  SaveResult saved = Outcome(SaveOutcome::Saved);
  saved.size = result.bytesWritten;
  return saved;
}

}  // namespace vidlark

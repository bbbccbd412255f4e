#include "job/video_file.h"

#include <system_error>

#include "job/mp4_boxes.h"
#include "job/retry_policy.h"
#include "util/file_path.h"

namespace vidlark {
namespace {

SaveResult Outcome(SaveOutcome outcome) {
  SaveResult result;
  result.outcome = outcome;
  return result;
}

// Bytes a cut try must add to what was held before, for the try not to count
// as one of the few that a video gets: a trickle of bytes is no progress.
constexpr std::uint64_t kProgressBytes = std::uint64_t{64} * 1024;

}  // namespace

bool FileExists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(OpenablePath(path), error);
}

SaveResult SaveMediaFile(const Text& url, const std::filesystem::path& finalPath, const MediaDownloadSettings& settings,
                         const RunControl& control, std::optional<std::int64_t> modifiedAt) {
  PartialFile partial(finalPath.parent_path(), Text());
  return SaveMediaFile(url, partial, finalPath, settings, control, modifiedAt);
}

SaveResult SaveMediaFile(const Text& url, PartialFile& partial, const std::filesystem::path& finalPath,
                         const MediaDownloadSettings& settings, const RunControl& control,
                         std::optional<std::int64_t> modifiedAt) {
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
  if (partial.Error() != 0) return diskFailure(partial.Error());
  const std::uint64_t heldBefore = partial.Held();
  std::optional<MediaResume> resume = partial.Resume();
  MediaDownloadResult result = DownloadMedia(url, partial, resume, settings, &control);
  if (result.outcome == MediaDownloadOutcome::Cancelled) return Outcome(SaveOutcome::Cancelled);
  // Everything received on the disk before the file is looked at.
  partial.Flush();
  if (partial.Error() != 0) return diskFailure(partial.Error());
  FailureReason cutShort = FailureReason::Of(FailureReason::Kind::CutShort);
  cutShort.received = result.bodyOffset + result.bytesWritten;
  cutShort.expected = result.total.value_or(0);
  auto incomplete = [&](const FailureReason& reason) {
    SaveResult cut = failed(reason);
    cut.worthAnotherTry = WorthAnotherTry(AttemptResult{result.status, false, result.retryAfter});
    cut.retryAfter = result.retryAfter;
    cut.status = result.status;
    // What the next try can go on from: only a file it can resume counts.
    cut.madeProgress = partial.Resume() && partial.Held() >= heldBefore + kProgressBytes;
    return cut;
  };
  if (result.outcome != MediaDownloadOutcome::Complete) {
    // Not complete: no answer, an error status, a resume that did not fit,
    // or a 2xx body that broke off.
    FailureReason reason;
    if (result.rangeMismatch || result.status == 416) {
      // The server could not continue the file: the next try starts it over.
      reason = FailureReason::Of(FailureReason::Kind::HttpStatus);
      reason.status = result.status;
      SaveResult restart = failed(reason);
      restart.worthAnotherTry = resume.has_value();
      restart.status = result.status;
      restart.madeProgress = resume.has_value();
      partial.StartAt(0, MediaDownloadResult{});
      return restart;
    }
    if (result.status >= 200 && result.status <= 299) {
      reason = cutShort;
    } else if (result.status != 0) {
      reason = FailureReason::Of(FailureReason::Kind::HttpStatus);
      reason.status = result.status;
    } else {
      reason = FailureReason::Of(FailureReason::Kind::NoAnswer);
      reason.noAnswer = result.failure;
    }
    return incomplete(reason);
  }
  const std::uint64_t size = partial.Held();
  // A part that ends before the file does (a 206 of less than was asked for) is a cut body too.
  if (result.total && size != *result.total) return incomplete(cutShort);
  // An empty body is no video either: storing it would make later runs skip it for ever.
  if (size == 0) return failed(FailureReason::Of(FailureReason::Kind::EmptyFile));
  // Without an announced length a closed connection ends the body, whole or
  // cut: an MP4 file tells which by its boxes.
  if (!result.lengthAnnounced && CheckMp4Boxes(partial.path()) == Mp4Check::Truncated) {
    SaveResult truncated = failed(cutShort);
    truncated.worthAnotherTry = true;
    return truncated;
  }
  if (std::error_code error = partial.Finish(finalPath, modifiedAt)) return diskFailure(error.value());
  SaveResult saved = Outcome(SaveOutcome::Saved);
  saved.size = size;
  saved.sha256 = partial.Sha256Hex();
  saved.status = result.status;
  return saved;
}

}  // namespace vidlark

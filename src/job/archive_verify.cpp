/*
 * Walks one profile's archive while holding the folder's lock, reads each archived file through
 * and sorts it into whole, missing, damaged or unverified, then appends in one write the digests
 * it learnt for unverified lines. VerifyArchive returns every video that is not whole and reports
 * each one through `checked` as it is found, and bytes read through `progress`. VerifyWorker turns
 * that into window rows and one end message, and uses the progress callback only to wait out a
 * pause. The remaining functions map a CheckedVideo's state and damage to a status, a reason and
 * the texts shared with the window.
 */
#include "job/archive_verify.h"

#include "job/content_hash.h"
#include "job/job_folder.h"
#include "job/job_texts.h"
#include "job/save_folders.h"
#include "util/code_page.h"
#include "util/file_path.h"

namespace vidlark {

VerifyResult VerifyArchive(const std::filesystem::path& userFolder, const RunControl& control,
                           const std::function<void(const CheckedVideo&)>& checked,
                           const std::function<void(const VerifyProgress&)>& progress) {
  VerifyResult result;
  std::error_code error;
  // A folder that simply is not there may set no error, so no_such_file_or_directory is put in its
  // place; a NotReadable refusal therefore always carries an error.
  if (!std::filesystem::is_directory(userFolder, error)) {
    result.refusal = VerifyResult::Refusal::NotReadable;
    result.error = error ? error : std::make_error_code(std::errc::no_such_file_or_directory);
    return result;
  }
  // The lock stays in scope until the function returns, so the digest append at the end happens
  // while it is still held.
  FolderLock lock = LockFolder(userFolder);
  if (lock.inUse) {
    result.refusal = VerifyResult::Refusal::InUse;
    return result;
  }
  ArchiveIndex index;
  ArchiveFile file(userFolder, index);
  // The names the index refused while the archive was read become ignoredLines, and VerifyWorker
  // later prints each one after the counts.
  result.ignoredLines = index.Refused();
  VerifyProgress done;
  done.files = static_cast<std::int32_t>(index.size());
  std::vector<ArchivedVideo> newDigests;
  for (const auto& [id, video] : index.Videos()) {
    // A cancelled check returns at once, with the counts and notWhole only as far as they got, and
    // appends no digest, not even for files already hashed.
    if (control.IsCancelled()) {
      result.refusal = VerifyResult::Refusal::Cancelled;
      return result;
    }
    // Each video starts out whole, and only the branches below change that, so a file whose size
    // and digest both match falls through untouched.
    CheckedVideo seen{video, CheckedVideo::State::Whole, CheckedVideo::Damage::None, 0};
    const std::filesystem::path path = FileInFolder(userFolder, video.file);
    std::error_code missing;
    // Any error from the check, a permission error included, counts the video as missing, and no
    // exception is thrown.
    if (!std::filesystem::is_regular_file(OpenablePath(path), missing)) {
      seen.state = CheckedVideo::State::Missing;
    } else {
      // The callback runs after each block: it adds the block to bytesRead, reports progress, and
      // stops the read once the control is cancelled.
      std::optional<FileDigest> digest = HashFile(path, [&](std::size_t block) {
        done.bytesRead += block;
        if (progress) progress(done);
        return !control.IsCancelled();
      });
      // A missing digest means either that the read was stopped or that it failed, so cancellation
      // is checked first; otherwise a stopped read would be counted as damage.
      if (!digest) {
        if (control.IsCancelled()) {
          result.refusal = VerifyResult::Refusal::Cancelled;
          return result;
        }
        // A file that cannot be read through holds no copy to trust.
        seen.state = CheckedVideo::State::Damaged;
        seen.damage = CheckedVideo::Damage::Content;
      } else if (digest->size != video.size) {
        seen.state = CheckedVideo::State::Damaged;
        seen.damage = CheckedVideo::Damage::Size;
        seen.sizeOnDisk = digest->size;
      } else if (video.sha256.empty()) {
        seen.state = CheckedVideo::State::Unverified;
        ArchivedVideo withDigest = video;
        withDigest.sha256 = digest->sha256;
        newDigests.push_back(std::move(withDigest));
      } else if (digest->sha256 != video.sha256) {
        seen.state = CheckedVideo::State::Damaged;
        seen.damage = CheckedVideo::Damage::Content;
      }
    }
    ++done.filesDone;
    if (progress) progress(done);
    // Whole videos only add to the count and skip what follows, so only the other three states
    // reach `checked` and notWhole.
    switch (seen.state) {
      case CheckedVideo::State::Whole: ++result.counts.whole; continue;
      case CheckedVideo::State::Missing: ++result.counts.missing; break;
      case CheckedVideo::State::Damaged: ++result.counts.damaged; break;
      case CheckedVideo::State::Unverified: ++result.counts.unverified; break;
    }
    if (checked) checked(seen);
    result.notWhole.push_back(std::move(seen));
  }
  // The digests of the files as they are now, so that the next check is a full one.
  if (!newDigests.empty()) {
    // All new digests go in one append after the loop. If it fails, the counts still stand and
    // digestsRecorded stays 0.
    result.recordError = file.Append(newDigests);
    if (!result.recordError) result.digestsRecorded = static_cast<std::int32_t>(newDigests.size());
  }
  return result;
}

JobOutcome VerifyWorker(JobWindow& window, const JobSettings& settings) {
  static const RunControl idle;
  // When the settings carry no control, a shared idle one stands in, so the check runs without
  // pause or cancel.
  const RunControl& control = settings.control != nullptr ? *settings.control : idle;
  const std::filesystem::path folder = UserFolder(settings.runDirectory, settings.userId);
  const VerifyResult result = VerifyArchive(
      folder, control,
      [&](const CheckedVideo& video) {
        VideoRecord row;
        row.id = video.video.id;
        row.description = video.video.description;
        row.publishSeconds = video.video.publishSeconds;
        row.publishTimeText = video.video.publishTimeText;
        row.path = FileInFolder(folder, video.video.file);
        row.status = StatusOf(video.state);
        row.failure = ReasonOf(video);
        row.row = window.AddVideoRow(row);
      },
      [&](const VerifyProgress&) { control.WaitWhilePaused(); });
  // A cancelled check ends without JobEnded and without a message.
  if (result.refusal == VerifyResult::Refusal::Cancelled) return JobOutcome::Cancelled;
  window.JobEnded();
  Text text =
      result.refusal == VerifyResult::Refusal::None ? VerifyCountsText(result.counts) : RefusalText(result, folder);
  for (const std::string& name : result.ignoredLines) text += "\n" + IgnoredLineText(name);
  window.ShowEnd(Texts().messageTitle, text, std::nullopt, control);
  if (control.IsCancelled()) return JobOutcome::Cancelled;
  return result.refusal == VerifyResult::Refusal::None ? JobOutcome::Finished : JobOutcome::Failed;
}

Text RefusalText(const VerifyResult& result, const std::filesystem::path& userFolder) {
  return result.refusal == VerifyResult::Refusal::InUse ? Texts().folderInUse
                                                        : Local("无法读取文件夹：") + PathText(userFolder);
}

Text IgnoredLineText(const std::string& name) {
  return Local("已忽略存档中的一行：它指向的不是视频文件 ") + Utf8ToGbk(name);
}

Text StateText(CheckedVideo::State state) {
  return state == CheckedVideo::State::Whole ? Local("完好") : StatusText(StatusOf(state));
}

FailureReason ReasonOf(const CheckedVideo& video) {
  using Kind = FailureReason::Kind;
  switch (video.state) {
    case CheckedVideo::State::Whole: return {};
    case CheckedVideo::State::Missing: return FailureReason::Of(Kind::FileMissing);
    case CheckedVideo::State::Unverified: return FailureReason::Of(Kind::NoDigest);
    case CheckedVideo::State::Damaged: break;
  }
  // Damaged with Content, or with no damage recorded, reads as content changed. Only a size
  // difference carries the received and expected byte counts.
  if (video.damage != CheckedVideo::Damage::Size) return FailureReason::Of(Kind::ContentChanged);
  FailureReason reason = FailureReason::Of(Kind::SizeDiffers);
  reason.received = video.sizeOnDisk;
  reason.expected = video.video.size;
  return reason;
}

Text CheckReasonText(const CheckedVideo& video) { return ReasonText(ReasonOf(video)); }

VideoStatus StatusOf(CheckedVideo::State state) {
  switch (state) {
    // A whole file shows the same status as a video the download job finds already saved.
    case CheckedVideo::State::Whole: return VideoStatus::AlreadySaved;
    case CheckedVideo::State::Missing: return VideoStatus::Missing;
    case CheckedVideo::State::Damaged: return VideoStatus::Damaged;
    case CheckedVideo::State::Unverified: break;
  }
  return VideoStatus::Unverified;
}

Text VerifyCountsText(const VerifyCounts& counts) {
  return Local("完好 ") + std::to_string(counts.whole) + Local(" 个，缺失 ") + std::to_string(counts.missing) +
         Local(" 个，损坏 ") + std::to_string(counts.damaged) + Local(" 个，未校验 ") +
         std::to_string(counts.unverified) + Local(" 个");
}

}  // namespace vidlark

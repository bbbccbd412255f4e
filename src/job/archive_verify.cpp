#include "job/archive_verify.h"

#include "job/content_hash.h"
#include "job/job_folder.h"
#include "util/code_page.h"
#include "util/file_path.h"

namespace vidlark {
namespace {

// 65536 as "65,536".
std::string Grouped(std::uint64_t number) {
  std::string digits = std::to_string(number);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
  return digits;
}

}  // namespace

VerifyResult VerifyArchive(const std::filesystem::path& userFolder, const RunControl& control,
                           const std::function<void(const CheckedVideo&)>& checked,
                           const std::function<void(const VerifyProgress&)>& progress) {
  VerifyResult result;
  std::error_code error;
  if (!std::filesystem::is_directory(userFolder, error)) {
    result.refusal = VerifyResult::Refusal::NotReadable;
    result.error = error ? error : std::make_error_code(std::errc::no_such_file_or_directory);
    return result;
  }
  FolderLock lock = LockFolder(userFolder);
  if (lock.inUse) {
    result.refusal = VerifyResult::Refusal::InUse;
    return result;
  }
  ArchiveIndex index;
  ArchiveFile file(userFolder, index);
  VerifyProgress done;
  done.files = static_cast<std::int32_t>(index.size());
  std::vector<ArchivedVideo> newDigests;
  for (const auto& [id, video] : index.Videos()) {
    if (control.IsCancelled()) {
      result.refusal = VerifyResult::Refusal::Cancelled;
      return result;
    }
    CheckedVideo seen{video, CheckedVideo::State::Whole, CheckedVideo::Damage::None, 0};
    const std::filesystem::path path = FileInFolder(userFolder, video.file);
    std::error_code missing;
    if (!std::filesystem::is_regular_file(OpenablePath(path), missing)) {
      seen.state = CheckedVideo::State::Missing;
    } else {
      std::optional<FileDigest> digest = HashFile(path, [&](std::size_t block) {
        done.bytesRead += block;
        if (progress) progress(done);
        return !control.IsCancelled();
      });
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
    result.recordError = file.Append(newDigests);
    if (!result.recordError) result.digestsRecorded = static_cast<std::int32_t>(newDigests.size());
  }
  return result;
}

Text StateText(CheckedVideo::State state) {
  switch (state) {
    case CheckedVideo::State::Whole: return Local("完好");
    case CheckedVideo::State::Missing: return Local("缺失");
    case CheckedVideo::State::Damaged: return Local("损坏");
    case CheckedVideo::State::Unverified: return Local("未校验");
  }
  return Text();
}

Text CheckReasonText(const CheckedVideo& video) {
  switch (video.state) {
    case CheckedVideo::State::Whole: return Text();
    case CheckedVideo::State::Missing: return Local("文件不在");
    case CheckedVideo::State::Unverified: return Local("没有记录内容校验值：只核对了大小");
    case CheckedVideo::State::Damaged: break;
  }
  if (video.damage == CheckedVideo::Damage::Size) {
    return Local("大小不符：收到 ") + Grouped(video.sizeOnDisk) + Local(" / 应为 ") + Grouped(video.video.size) +
           Local(" 字节");
  }
  return Local("内容已改变");
}

Text VerifyCountsText(const VerifyCounts& counts) {
  return Local("完好 ") + std::to_string(counts.whole) + Local(" 个，缺失 ") + std::to_string(counts.missing) +
         Local(" 个，损坏 ") + std::to_string(counts.damaged) + Local(" 个，未校验 ") +
         std::to_string(counts.unverified) + Local(" 个");
}

}  // namespace vidlark

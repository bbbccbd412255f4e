// Where one video stands in a job, as a value. Words for it exist only at the
// edge: StatusText gives the list's status column.
#pragma once

#include "util/text.h"

namespace vidlark {

enum class VideoStatus {
  Waiting,       // listed; its download waits for a free place
  Downloading,   // listed; its file is being fetched
  SavedNow,      // this job wrote its file
  AlreadySaved,  // its file was there before, nothing was fetched
  Failed,        // no file was saved; the next run tries again
  // What a check of the archive found of an archived video that is not whole;
  // `failure` says why.
  Missing,     // no file
  Damaged,     // a size or a digest that differs
  Unverified,  // a line from before digests were kept: checked by its size
};

// Whether the status no longer changes in this job.
constexpr bool IsFinal(VideoStatus status) {
  return status != VideoStatus::Waiting && status != VideoStatus::Downloading;
}
// Whether the video's file is on disk.
constexpr bool IsSaved(VideoStatus status) {
  return status == VideoStatus::SavedNow || status == VideoStatus::AlreadySaved || status == VideoStatus::Unverified;
}
// Whether the row says something went wrong, with its reason beside it.
constexpr bool IsTrouble(VideoStatus status) {
  return status == VideoStatus::Failed || status == VideoStatus::Missing || status == VideoStatus::Damaged;
}

// The status column's text: "等待下载", "正在下载", "完成下载" (both kinds of saved) or "下载失败";
// of a check of the archive "缺失", "损坏" or "未校验".
const Text& StatusText(VideoStatus status);

}  // namespace vidlark

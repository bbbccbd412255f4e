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
};

// Whether the status no longer changes in this job.
constexpr bool IsFinal(VideoStatus status) {
  return status != VideoStatus::Waiting && status != VideoStatus::Downloading;
}
// Whether the video's file is on disk.
constexpr bool IsSaved(VideoStatus status) {
  return status == VideoStatus::SavedNow || status == VideoStatus::AlreadySaved;
}

// The status column's text: "等待下载", "正在下载", "完成下载" (both kinds of saved) or "下载失败".
const Text& StatusText(VideoStatus status);

}  // namespace vidlark

// One video on its way through a job: read from its list item, completed once
// from the archive (when its file is there) or from its share page, listed, and
// saved from this record. Nothing of it is
// read back from the window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "job/failure_reason.h"
#include "job/video_status.h"
#include "util/text.h"

namespace vidlark {

struct VideoRecord {
  // From the list item.
  Text id;        // "id" as the JSON reading gives it, put into the share-page URL unchanged
  Text mediaUrl;  // "video.url_list[0]" cut before its first "&line"; empty when either is missing

  // From the archive, or the share page.
  Text description;                            // every "?" removed; the private-video text becomes "无视频描述"
  std::optional<std::int64_t> publishSeconds;  // the page's create_time; none when it is no run of digits
  Text publishTimeText;                        // the page's create_time as the list shows it ("2017-9-05 14:03:27")

  // Where its file goes: "<description>_<time with - for :>.MP4" in the user's
  // folder, mended where the file system would refuse that name. Empty when
  // the video cannot be saved under a name of its own (no publish time).
  std::filesystem::path path;

  // On the list.
  std::int32_t row = -1;  // its index in the list, from 0
  VideoStatus status = VideoStatus::Downloading;
  FailureReason failure;  // why, once the status is Failed
};

}  // namespace vidlark

/*
 * Maps each status to its status-column text, each label built once on first use. SavedNow and
 * AlreadySaved share one label. Failed breaks out of the switch to the failed label, as does any
 * value outside the enumerators.
 */
#include "job/video_status.h"

#include "util/code_page.h"

namespace vidlark {

const Text& StatusText(VideoStatus status) {
  static const Text waiting = Local("等待下载");
  static const Text downloading = Local("正在下载");
  static const Text saved = Local("完成下载");
  static const Text failed = Local("下载失败");
  switch (status) {
    case VideoStatus::Waiting: return waiting;
    case VideoStatus::Downloading: return downloading;
    case VideoStatus::SavedNow:
    case VideoStatus::AlreadySaved: return saved;
    case VideoStatus::Failed: break;
    case VideoStatus::Missing: {
      static const Text missing = Local("缺失");
      return missing;
    }
    case VideoStatus::Damaged: {
      static const Text damaged = Local("损坏");
      return damaged;
    }
    case VideoStatus::Unverified: {
      static const Text unverified = Local("未校验");
      return unverified;
    }
  }
  return failed;
}

}  // namespace vidlark

#include "job/share_page.h"

#include "util/code_page.h"

namespace vidlark {

SharePageFields CutSharePage(const Text& pageText) {
  static const Text privatePlaceholder = Local("这是我私藏的视频。一般人我才不分享！");
  static const Text noDescription = Local("无视频描述");
  SharePageFields fields;
  // Characters code page 936 cannot hold came out as "?": they go with the real ones.
  fields.description = ReplaceMany(TextBetween(pageText, "ShareAppDesc\" value=\"", "\" />"), std::nullopt,
                                   std::nullopt, std::nullopt, "?", "");
  fields.publishTime = TextBetween(pageText, "create_time\":", ",");
  if (fields.description == privatePlaceholder) fields.description = noDescription;
  return fields;
}

std::optional<std::int64_t> PublishSeconds(const Text& publishTime) {
  if (publishTime.empty() || publishTime.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (char c : publishTime) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace vidlark

#include "job/share_page.h"

#include <charconv>

#include "util/character_references.h"
#include "util/code_page.h"

namespace vidlark {

SharePageFields CutSharePage(const Text& pageText) {
  static const Text privatePlaceholder = Local("这是我私藏的视频。一般人我才不分享！");
  static const Text noDescription = Local("无视频描述");
  SharePageFields fields;
  // The page writes the description as an attribute value, with "&", quotes
  // and angle brackets (and any character it likes) as references: decoded
  // once, here. Characters code page 936 cannot hold came out as "?", from
  // the page or from a reference: they go with the real ones.
  const Text cut = TextBetween(pageText, "ShareAppDesc\" value=\"", "\" />");
  fields.description = ReplaceAll(DecodeCharacterReferences(cut), "?", "");
  fields.undecodedDescription = ReplaceAll(cut, "?", "");
  fields.publishTime = TextBetween(pageText, "create_time\":", ",");
  if (fields.description == privatePlaceholder) fields.description = noDescription;
  if (fields.undecodedDescription == privatePlaceholder) fields.undecodedDescription = noDescription;
  return fields;
}

std::optional<std::int64_t> PublishSeconds(const Text& publishTime) {
  // Digits only: from_chars would also take a leading minus sign.
  if (publishTime.empty() || publishTime.size() > 18 || publishTime.front() == '-') return std::nullopt;
  std::int64_t value = 0;
  const char* end = publishTime.data() + publishTime.size();
  auto [stop, error] = std::from_chars(publishTime.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace vidlark

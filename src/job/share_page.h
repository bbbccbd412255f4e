// What the job reads from a video's share page: its description and its
// publish time, cut out of the HTML between fixed markers.
#pragma once

#include <cstdint>
#include <optional>

#include "util/text.h"

namespace vidlark {

struct SharePageFields {
  // Character references decoded, then every "?" removed; the private-video
  // text becomes "无视频描述".
  Text description;
  // As versions before the decoding cut it (references left as written): the
  // description their files were named after. Equal to `description` when the
  // page wrote none.
  Text undecodedDescription;
  Text publishTime;  // as cut, unconverted
};

// `pageText` is the page already converted from UTF-8.
SharePageFields CutSharePage(const Text& pageText);

// A publish time as whole seconds; nullopt when it is no run of (at most 18) digits.
std::optional<std::int64_t> PublishSeconds(const Text& publishTime);

}  // namespace vidlark

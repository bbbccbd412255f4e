// The user ID as the job takes it: 1 to 20 ASCII digits, once the blanks that a
// pasted ID often carries are trimmed. Checked once, before anything is asked
// or written: the ID names a folder and goes into every list request.
#pragma once

#include <optional>
#include <string_view>

#include "util/text.h"

namespace vidlark {

inline constexpr std::size_t kLongestUserId = 20;

// The ID without the blanks around it (spaces, tabs, line breaks, the
// full-width space), or nullopt when what is left is not 1 to 20 ASCII digits.
std::optional<Text> CheckedUserId(const Text& typed);

// An id of the service's form, user's or video's, exactly: 1 to 20 ASCII
// digits and nothing else. Records read back from the disk hold no other.
bool IsServiceId(std::string_view id);

// What the user is told when the check fails: "用户ID应为1到20位数字".
const Text& UserIdRuleText();

}  // namespace vidlark

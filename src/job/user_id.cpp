/*
 * Trims blanks from both ends of a typed user ID, one blank at a time, then accepts what is left
 * only when it is 1 to kLongestUserId ASCII digits. The text shown when the check fails is built
 * once, on first use.
 */
#include "job/user_id.h"

#include <algorithm>

#include "util/code_page.h"

namespace vidlark {
namespace {

// The length of the blank at the start of `text`, or 0.
std::size_t LeadingBlank(std::string_view text) {
  if (text.starts_with("\xA1\xA1")) return 2;  // the full-width space
  if (!text.empty() && (text[0] == ' ' || text[0] == '\t' || text[0] == '\r' || text[0] == '\n')) return 1;
  return 0;
}

std::size_t TrailingBlank(std::string_view text) {
  if (text.ends_with("\xA1\xA1")) return 2;
  if (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    return 1;
  }
  return 0;
}

}  // namespace

std::optional<Text> CheckedUserId(const Text& typed) {
  // A view into `typed`: trimming only moves its ends, and only the final Text(id) copies.
  std::string_view id = typed;
  while (std::size_t blank = LeadingBlank(id)) id.remove_prefix(blank);
  while (std::size_t blank = TrailingBlank(id)) id.remove_suffix(blank);
  if (!IsServiceId(id)) return std::nullopt;
  return Text(id);
}

bool IsServiceId(std::string_view id) {
  // std::all_of is true on an empty range, so the empty test is what rejects an ID that trims to
  // nothing, such as "  ".
  return !id.empty() && id.size() <= kLongestUserId &&
         std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

const Text& UserIdRuleText() {
  static const Text rule = Local("用户ID应为1到20位数字");
  return rule;
}

}  // namespace vidlark

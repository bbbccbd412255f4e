// The script language's Number() of a string, computed without an engine: the
// millisecond path of TimestampToText reads its timestamp this way.
#pragma once

#include <optional>
#include <string_view>

namespace vidlark {

// White space around is ignored (the full-width space of code page 936
// included), a blank text is 0, "0x", "0o" and "0b" prefixes, a sign and
// "Infinity" are taken; anything else that is not a decimal literal gives no
// number.
std::optional<double> ParseScriptNumber(std::string_view text);

}  // namespace vidlark

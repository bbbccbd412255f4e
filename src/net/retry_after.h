// A server's "Retry-After": how long it asks a client to wait before its next
// request, given as seconds or as an HTTP date.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "util/text.h"

namespace vidlark {

// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT"); nothing for any other text.
// Dates before 1970 are read as 1970, and dates past the clock's range as its end.
std::optional<std::chrono::system_clock::time_point> ParseHttpDate(std::string_view value);

// The wait that the header's value asks for, from `now`; a date in the past
// asks for none. Nothing when the value is neither form.
std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view value, std::chrono::system_clock::time_point now);

// The same, read from a response's header lines ("Name: value", CRLF apart).
std::optional<std::chrono::seconds> RetryAfterInHeaders(const Text& headerLines,
                                                        std::chrono::system_clock::time_point now);

}  // namespace vidlark

// A server's "Retry-After": how long it asks a client to wait before its next
// request, given as seconds or as an HTTP date.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "util/text.h"

namespace vidlark {

// The wait that the header's value asks for, from `now`; a date in the past
// asks for none. Nothing when the value is neither form.
std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view value, std::chrono::system_clock::time_point now);

// The same, read from a response's header lines ("Name: value", CRLF apart).
std::optional<std::chrono::seconds> RetryAfterInHeaders(const Text& headerLines,
                                                        std::chrono::system_clock::time_point now);

}  // namespace vidlark

// A server's "Retry-After": how long it asks a client to wait before its next
// request, given as seconds or as an HTTP date.
#pragma once

#include <chrono>
#include <cstdint>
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

// The one rule for every request, pages and media alike: a "Retry-After" is
// a wait the job keeps only on a 429 (too many requests) or a 503 (service
// unavailable), the answers that ask a client to come back later. On any
// other answer (a redirect, an error, a success whose body broke off) it asks
// for nothing.
bool HonoursRetryAfter(std::int32_t status);

// The wait an answer of `status` asks for with the header's `value`, by that rule.
std::optional<std::chrono::seconds> RetryAfterFor(std::int32_t status, std::string_view value,
                                                  std::chrono::system_clock::time_point now);

// The same, read from a response's header lines ("Name: value", CRLF apart).
std::optional<std::chrono::seconds> RetryAfterInHeaders(std::int32_t status, const Text& headerLines,
                                                        std::chrono::system_clock::time_point now);

}  // namespace vidlark

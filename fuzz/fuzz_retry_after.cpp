// A server's "Retry-After", as a number of seconds or an HTTP date, alone and
// among header lines.
#include <cstdlib>

#include "fuzz_input.h"
#include "net/retry_after.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vidlark;
  auto pieces = fuzz::Pieces(data, size, 2);
  const auto now = std::chrono::system_clock::now();
  if (std::optional<std::chrono::seconds> wait = ParseRetryAfter(pieces[0], now)) {
    if (wait->count() < 0) std::abort();
  }
  RetryAfterInHeaders(429, pieces[1], now);
  ParseHttpDate(pieces[0]);
  return 0;
}

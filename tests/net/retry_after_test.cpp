#include "net/retry_after.h"

#include <gtest/gtest.h>

namespace vidlark {
namespace {

using std::chrono::seconds;

TEST(RetryAfter, SecondsOrAnHttpDate) {
  // 1994-11-06 08:49:30 UTC.
  const auto now = std::chrono::system_clock::time_point(seconds(784111770));
  struct Case {
    const char* value;
    std::optional<seconds> wait;
  };
  const Case cases[] = {
      {"2", seconds(2)},
      {" 120 ", seconds(120)},
      {"0", seconds(0)},
      {"Sun, 06 Nov 1994 08:49:37 GMT", seconds(7)},
      {"Sun, 06 Nov 1994 08:49:00 GMT", seconds(0)},  // already past
      {"Sun, 06 Nov 1994 09:49:30 GMT", seconds(3600)},
      {"99999999999999999999999", seconds::max()},
      {"Tue, 06 Nov 1900 08:49:37 GMT", seconds(0)},  // before 1970
      {"", std::nullopt},
      {"-5", std::nullopt},
      {"soon", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseRetryAfter(c.value, now), c.wait) << c.value;
  // Past the clock's range (about 2262): beyond any wait the job keeps, without overflowing.
  std::optional<seconds> far = ParseRetryAfter("Sun, 06 Nov 3988 08:49:37 GMT", now);
  ASSERT_TRUE(far);
  EXPECT_GT(*far, std::chrono::hours(24 * 365 * 200));
  EXPECT_EQ(RetryAfterInHeaders(
                429, "HTTP/1.1 429 Too Many Requests\r\nContent-Type: text/html\r\nretry-after: 3\r\n\r\n", now),
            seconds(3));
  EXPECT_EQ(RetryAfterInHeaders(503, "HTTP/1.1 503 Busy\r\nX-Retry-After-Not: 3\r\n", now), std::nullopt);
}

TEST(RetryAfter, IsAWaitOnlyOnAnAnswerThatAsksTheClientToComeBack) {
  const auto now = std::chrono::system_clock::time_point(seconds(784111770));
  struct Case {
    std::int32_t status;
    std::optional<seconds> wait;
  };
  // Pages and media alike: a success whose body broke off, a redirect or
  // another error with the header asks for no wait.
  const Case cases[] = {{429, seconds(5)},   {503, seconds(5)},   {200, std::nullopt}, {206, std::nullopt},
                        {301, std::nullopt}, {404, std::nullopt}, {500, std::nullopt}, {0, std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(RetryAfterFor(c.status, "5", now), c.wait) << c.status;
    EXPECT_EQ(RetryAfterInHeaders(c.status, "HTTP/1.1 x\r\nRetry-After: 5\r\n", now), c.wait) << c.status;
  }
}

}  // namespace
}  // namespace vidlark

// The live line of the downloads under way: with several at once, the share
// and time left come from those whose size is known.
#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include "cli/byte_rate.h"

namespace vidlark::testing {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

TEST(ProgressLine, SumsTheDownloadsUnderWay) {
  struct Case {
    const char* name;
    cli::ProgressFigures figures;
    std::string line;
  };
  const Case cases[] = {
      {"every size known",
       {3 * kMiB, 3 * kMiB, 12 * kMiB, std::chrono::seconds(3)},
       "[2] 3.0 MiB / 12.0 MiB  25%  1.0 MiB/s  0:09 left"},
      // Two of three announced 8 MiB and have 2 MiB; the third has 1 MiB of an unknown size.
      {"some sizes known",
       {3 * kMiB, 2 * kMiB, 8 * kMiB, std::chrono::seconds(2)},
       "[2] 3.0 MiB  25%  1.5 MiB/s  0:06 left"},
      {"no size known", {3 * kMiB, 0, 0, std::chrono::seconds(3)}, "[2] 3.0 MiB  1.0 MiB/s"},
      {"nothing yet", {0, 0, 8 * kMiB, std::chrono::seconds(0)}, "[2] 0 B / 8.0 MiB  0%"},
      // Resumed at 6 MiB of 12, 3 MiB more in 3 s: the rate counts only what came now.
      {"resumed",
       {9 * kMiB, 9 * kMiB, 12 * kMiB, std::chrono::seconds(3), 6 * kMiB, 6 * kMiB},
       "[2] 9.0 MiB / 12.0 MiB  75%  1.0 MiB/s  0:03 left"},
  };
  for (const Case& c : cases) EXPECT_EQ(cli::FormatProgressLine(1, c.figures, 200), c.line) << c.name;
  EXPECT_EQ(cli::FormatProgressLine(1, cases[0].figures, 12), "[2] 3.0 MiB") << "cut so that it never wraps";
  EXPECT_EQ(cli::FormatProgressLine(1, cases[2].figures, 200, true),
            "[2] 3.0 MiB  1.0 MiB/s  (one at a time: the server asked to slow down)");
}

TEST(ByteRate, ReadsRatesAsCurlDoes) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> rate;
  };
  const Case cases[] = {{"512K", 512 * 1024},
                        {"2M", 2 * kMiB},
                        {"2m", 2 * kMiB},
                        {"1G", 1024 * kMiB},
                        {"1000", 1000},
                        {"0", {}},
                        {"", {}},
                        {"K", {}},
                        {"-5K", {}},
                        {"1.5M", {}},
                        {"5 K", {}},
                        {"12X", {}},
                        {"99999999999999G", {}}};
  for (const Case& c : cases) EXPECT_EQ(cli::ParseByteRate(c.text), c.rate) << c.text;
}

}  // namespace
}  // namespace vidlark::testing

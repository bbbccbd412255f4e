// Files as the job writes them: the times they may carry.
#include "job/file_sink.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_folder.h"

namespace vidlark::testing {
namespace {

namespace fs = std::filesystem;

// SetModificationTime rejects times a file cannot hold: a millisecond count read as seconds, and a
// negative time. Rejected calls leave the time set by the accepted one.
TEST(FileTimes, OnlyTimesAFileCanHold) {
  TempFolder folder;
  fs::path file = folder.path() / "f";
  std::ofstream(file) << "x";
  EXPECT_TRUE(SetModificationTime(file, 1504681200));
  EXPECT_FALSE(SetModificationTime(file, 1504681200000)) << "milliseconds read as seconds";
  EXPECT_FALSE(SetModificationTime(file, -1));
  EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(fs::last_write_time(file)))
                .time_since_epoch()
                .count(),
            1504681200);
}

}  // namespace
}  // namespace vidlark::testing

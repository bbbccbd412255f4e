// The console runner's window on a terminal that stops reading (a pager
// paused, a pipe nobody drains): whoever prints waits, the transfers do not.
#include "cli/console_window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include "support/wait.h"

namespace vidlark::testing {
namespace {

// The system call the thread `tid` of this process is in, by number; -1 when it cannot be told.
long SyscallOf(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  in >> number;
  return number;
}

TEST(ConsoleWindow, AStdoutThatDoesNotDrainHoldsUpNoTransfer) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // Full, so that the next write blocks, as on a paused pager.
  ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
  const std::string block(4096, 'x');
  while (::write(ends[1], block.data(), block.size()) > 0) {
  }
  ::fcntl(ends[1], F_SETFL, 0);
  std::FILE* out = ::fdopen(ends[1], "w");
  ASSERT_NE(out, nullptr);

  cli::ConsoleOptions options;
  options.userId = "123";
  options.liveProgress = true;
  cli::ConsoleWindow window(options, out);
  VideoRecord video;
  video.status = VideoStatus::Downloading;
  const std::int32_t row = window.AddVideoRow(video);

  // The live line's timer draws, and blocks in the write.
  std::atomic<pid_t> drawer{0};
  std::thread drawing([&] {
    drawer = static_cast<pid_t>(::syscall(SYS_gettid));
    window.RedrawProgress(true);
  });
  ASSERT_TRUE(WaitUntil([&] { return drawer != 0 && SyscallOf(drawer) == SYS_write; }));

  // A transfer reports from inside libcurl's write callback: it only records.
  auto transfer = std::async(std::launch::async, [&] {
    for (std::uint64_t received = 1; received <= 1000; ++received) {
      window.ShowDownloadProgress(row, MediaDownloadProgress{received * 1024, 1 << 20, 0});
      window.ShowRetryWait(row, std::chrono::seconds(0));
      window.ShowSlowedDown(received % 2 == 0);
    }
  });
  EXPECT_EQ(transfer.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "the transfer waited for the terminal";

  // Drained: the drawer finishes, nothing was lost on the way.
  std::thread reader([&] {
    char buffer[4096];
    while (::read(ends[0], buffer, sizeof buffer) > 0) {
    }
  });
  drawing.join();
  transfer.wait();
  std::fclose(out);
  reader.join();
  ::close(ends[0]);
}

}  // namespace
}  // namespace vidlark::testing

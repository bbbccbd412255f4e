// vidlark-media-fetch URL: one media download, as the job makes it, into
// nothing; prints the bytes received and the seconds the transfer took (from
// the call to its return, as curl's time_total counts). For scripts/bench,
// beside curl.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <streambuf>

#include "net/media_download.h"

namespace {
// Counts what it is given and keeps nothing, like curl's -o /dev/null.
class DiscardingBuffer : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
  int_type overflow(int_type c) override { return c; }
};
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vidlark-media-fetch URL\n");
    return 2;
  }
  DiscardingBuffer discard;
  std::ostream out(&discard);
  auto started = std::chrono::steady_clock::now();
  vidlark::MediaDownloadResult result = vidlark::DownloadMedia(argv[1], out);
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  std::printf("%llu %.6f\n", static_cast<unsigned long long>(result.bytesWritten), took.count());
  return result.outcome == vidlark::MediaDownloadOutcome::Complete ? 0 : 1;
}

// vidlark-media-fetch URL: one media download, as the job makes it, into
// nothing; prints the bytes received. For scripts/bench, beside curl.
#include <QCoreApplication>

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
  vidlark::MediaDownloadResult result = vidlark::DownloadMedia(argv[1], out);
  std::printf("%llu\n", static_cast<unsigned long long>(result.bytesWritten));
  return result.outcome == vidlark::MediaDownloadOutcome::Complete ? 0 : 1;
}

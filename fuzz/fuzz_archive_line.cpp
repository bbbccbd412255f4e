// One line of a user's archive as a later run reads it back from the disk: a
// video's (whose name never leaves the user's folder) or a whole pass's
// (whose time is never negative).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "job/user_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vidlark;
  std::string line(reinterpret_cast<const char*>(data), size);
  std::optional<ArchivedVideo> video = ReadArchiveLine(line);
  if (video && (video->id.empty() || video->file.empty() || video->file.find('/') != std::string::npos ||
                video->file == "." || video->file == "..")) {
    std::abort();  // a name that would leave the user's folder
  }
  // What is read is what is written again: a video's line reads back the same.
  if (video && ReadArchiveLine(ArchiveLineText(*video)) != video) std::abort();
  if (std::optional<std::int64_t> pass = ReadWholePassLine(line); pass && *pass < 0) std::abort();
  return 0;
}

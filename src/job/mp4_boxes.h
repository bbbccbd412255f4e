// Whether a file's top-level MP4 boxes add up to its size: the one sign that a
// media body ended by a closed connection, with no length announced, is whole.
#pragma once

#include <filesystem>

namespace vidlark {

enum class Mp4Check {
  NotMp4,    // it does not start with an "ftyp" box: nothing can be told
  Whole,     // its boxes add up to its size exactly
  Truncated  // its boxes run past its end, or the last one is cut
};

Mp4Check CheckMp4Boxes(const std::filesystem::path& file);

}  // namespace vidlark

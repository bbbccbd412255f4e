// What resuming a cut download needs, kept in a small file beside its
// temporary file: the video, the validator the server gave the file, the
// file's whole length, and how many of its bytes are known to be on the disk.
// A later run reads it back; what it reads is input like any other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/text.h"

namespace vidlark {

struct ResumeState {
  Text videoId;
  std::string validator;     // sent back as "If-Range"
  std::uint64_t total = 0;   // the whole file's length
  std::uint64_t onDisk = 0;  // bytes of the temporary file flushed to the disk

  bool operator==(const ResumeState&) const = default;
};

// One JSON object on one line.
std::string ResumeStateText(const ResumeState& state);
// Nothing for text that is not a state this program wrote: damaged, too long,
// an id that is no video id of the service's form, an empty validator, a validator with a line break, onDisk beyond the
// total.
std::optional<ResumeState> ReadResumeState(std::string_view text);

// State files are never longer than this; a longer one is not read.
inline constexpr std::size_t kMaxResumeStateBytes = std::size_t{16} * 1024;

}  // namespace vidlark

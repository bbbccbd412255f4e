// What a run reads back to resume a cut download: the state file beside the
// temporary file, and the header values a server gives (Content-Range, the
// validators). A state read is written again and must read back the same.
#include <cstdlib>

#include "fuzz_input.h"
#include "job/resume_state.h"
#include "job/user_id.h"
#include "net/media_download.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vidlark;
  auto pieces = fuzz::Pieces(data, size, 4);
  if (std::optional<ResumeState> state = ReadResumeState(pieces[0])) {
    if (!IsServiceId(state->videoId) || state->onDisk > state->total ||
        state->validator.find_first_of("\r\n") != std::string::npos)
      std::abort();
    if (ReadResumeState(ResumeStateText(*state)) != state) std::abort();
  }
  if (std::optional<ContentRange> range = ParseContentRange(pieces[1])) {
    if (range->first > range->last || range->last >= range->total) std::abort();
  }
  std::string validator = StrongValidator(pieces[1], pieces[2], pieces[3]);
  if (validator.starts_with("W/")) std::abort();  // a weak ETag is never sent back
  return 0;
}

// A page the job fetches (a list page or a share page): its body, its status,
// its content type and why it failed, after the tries that the host waits and
// the retry policy allow.
#pragma once

#include <cstdint>
#include <string>

#include "job/failure_reason.h"
#include "job/host_waits.h"
#include "net/no_answer.h"
#include "util/text.h"

namespace vidlark {

struct FetchedPage {
  ByteBuffer body;  // empty once cancelled
  std::int32_t status = 0;
  std::string contentType;  // printable ASCII, and not much of it
  NoAnswer failure;         // why the last try got no answer
};

// GETs `url` with the default header lines and `headerLines` besides.
FetchedPage FetchPage(HostWaits& hostWaits, const Text& url, const Text& headerLines = Text());

// Why a fetch brought nothing to use: no answer, or an error status. No
// reason when it was answered with success.
FailureReason RequestFailure(const FetchedPage& fetched);

}  // namespace vidlark
